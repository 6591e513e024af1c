#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace velmarix::platform {

// A program started with an argument list, never through a shell. It is not tied to us: it
// keeps running when this object goes or the configurator exits.
class ProgramRunner {
public:
    // Starts `program`; nothing when it cannot be started. `hidden` asks for no window where the
    // platform gives programs one.
    static std::optional<ProgramRunner> start(const QString& program, const QStringList& arguments,
                                              bool hidden = false);

    // As start, but the program stays in our process group (POSIX), so a Ctrl-C at the
    // terminal reaches it too: for the command-line tool, whose user waits for both.
    static std::optional<ProgramRunner> startInOurGroup(const QString& program,
                                                        const QStringList& arguments);

    ProgramRunner(ProgramRunner&&) noexcept;
    ProgramRunner& operator=(ProgramRunner&&) noexcept;
    ~ProgramRunner();

    // Whether the program has ended; never blocks.
    bool hasEnded();
    // How the ended program exited: its exit code, or nothing while it runs or when a signal
    // ended it.
    std::optional<int> exitCode();
    long long processId() const;

private:
    static std::optional<ProgramRunner> spawn(const QString& program, const QStringList& arguments,
                                              bool hidden, bool ownGroup);
    struct Handle;
    explicit ProgramRunner(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

} // namespace velmarix::platform
