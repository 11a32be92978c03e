#pragma once

#include <QString>

// Why the system refused a save, thrown by its steps and turned into the reason line of the message
// ("<full path> に書き込めません.\n<reason>") where the save ends.
class SaveRefusal {
public:
    enum class Reason {
        NoFolderPermission,
        UnreadableFolder,
        ReadOnlyFile,
        DiskFull,
        MissingFolder,
        ReadOnlyFileSystem,
        NotAFile,
        LinkLoop,
        TooLarge,
        ResultTooLarge,
        Unreadable,
        KeptChanging,
        InUse,
        NotFaithfullyConvertible,
        OtherFailure,
    };

    explicit SaveRefusal(Reason reason) : reason_(reason) {}

    // Throws the refusal for a step that failed with the system's `error` (an errno value).
    [[noreturn]] static void throwFor(int error);

    Reason reason() const { return reason_; }
    // The reason line, in Japanese.
    QString text() const;
    // The message of the refused save of the file shown as `path`: "<path> に書き込めません.\n<reason>".
    QString messageFor(const QString &path) const;

private:
    Reason reason_;
};
