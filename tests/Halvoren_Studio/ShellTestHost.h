#pragma once

#include <QObject>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "HVQtBridge.h"
#include "Interface.h"
#include "ShellCallbacks.h"

namespace Halvoren::Test {

// The shell's bridge with its sign-in handlers as the program installs them, every request recorded
// first as the bridge hands it over ("login(aud,scope,null)", "store(id,access,10,)",
// "fullscreen(1)", ...), and a browser that records the pages it is asked to open instead of opening
// them. One at a time in a process.
class ShellTestHost : public QObject {
    Q_OBJECT
public:
    explicit ShellTestHost(QUrl identityBase = {});
    ~ShellTestHost() override;

    // The bridge's callback table, as the program hands it to the GUI.
    MacCallbacks Table() const;
    ShellCallbacks& Shell() { return *shell; }
    HVQtBridge& Bridge() { return *bridge; }

    std::vector<std::string> calls;
    std::vector<QUrl> browserPages;
    // Forward the requests to the shell's own handlers (false: only record).
    bool forward = true;

public Q_SLOTS:
    void OpenInBrowser(const QUrl& url);

private:
    std::unique_ptr<HVQtBridge> bridge;
    std::unique_ptr<ShellCallbacks> shell;
};

} // namespace Halvoren::Test
