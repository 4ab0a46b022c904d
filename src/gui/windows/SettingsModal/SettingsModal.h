#pragma once

#include <memory>

#include "windows/ModalWindow/ModalWindowController.h"

class AppServices;

// The settings window: the codecs used for publishing and two switches (SettingsViewController). The
// application object shows it and releases it after a close. GUI thread only.
class SettingsModal : public ModalWindowController {
    Q_OBJECT
public:
    // app: the application whose debug switch the window shows.
    static std::shared_ptr<SettingsModal> Create(AppServices* app = nullptr);
    explicit SettingsModal(AppServices* app = nullptr);

Q_SIGNALS:
    // After a close: the owner releases the window once the close returned.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};
