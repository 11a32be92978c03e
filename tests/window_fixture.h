#pragma once

// Shared set-up for the window tests: a pinned today, message boxes recorded instead of shown,
// and a main window in a known month.

#include "app/clock.h"
#include "app/message_box.h"
#include "month_view/unit1.h"

#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <memory>

struct RecordedBox {
    MessageBoxKind kind;
    QString caption;
    QString text;
};

class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        setMessageBoxFunction([this](MessageBoxKind kind, const QString &caption, const QString &text) {
            boxes.append({kind, caption, text});
            return kind == MessageBoxKind::Question ? questionAnswer : MessageBoxAnswer::Ok;
        });
    }
    ~MessageBoxRecorder() { setMessageBoxFunction({}); }

    QStringList texts() const
    {
        QStringList result;
        for (const RecordedBox &box : boxes)
            result << box.text;
        return result;
    }

    QList<RecordedBox> boxes;
    // How every question is answered.
    MessageBoxAnswer questionAnswer = MessageBoxAnswer::Cancel;
};

// Creates the main window on a pinned today (16 December 2026 unless told otherwise).
inline std::unique_ptr<TForm1> makeMainWindow(QDate today = QDate(2026, 12, 16))
{
    setTodayForTesting([today] { return today; });
    auto window = std::make_unique<TForm1>();
    setTodayForTesting({});
    Form1 = window.get();
    return window;
}

// Types a year and month and renders them as "カレンダーを見る" would.
inline void renderMonth(TForm1 &window, const QString &year, const QString &month)
{
    window.edtyear->setText(year);
    window.edtmon->setText(month);
    window.Button5->click();
}
