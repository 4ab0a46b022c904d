#pragma once

#include <memory>

#include "windows/ModalWindow/ModalWindowController.h"

// The settings window: the codecs used for publishing and two switches (SettingsViewController). The
// application object shows it and releases it after a close. GUI thread only.
class SettingsModal : public ModalWindowController {
    Q_OBJECT
public:
    static std::shared_ptr<SettingsModal> Create();
    SettingsModal();

protected:
    void closeEvent(QCloseEvent* event) override;
};
