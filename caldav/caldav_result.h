#pragma once

#include "caldav/caldav_failure.h"

#include <utility>
#include <variant>

// What a CalDAV request gives: its value, or the failure that stopped it.
template <typename Value> class CalDavResult {
public:
    CalDavResult(Value value) : outcome_(std::move(value)) {}
    CalDavResult(CalDavFailure failure) : outcome_(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<Value>(outcome_); }
    // Only when ok().
    const Value &value() const { return std::get<Value>(outcome_); }
    // Only when !ok().
    const CalDavFailure &failure() const { return std::get<CalDavFailure>(outcome_); }

private:
    std::variant<Value, CalDavFailure> outcome_;
};
