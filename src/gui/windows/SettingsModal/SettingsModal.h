#pragma once

#include <memory>

#include "windows/ModalWindow/ModalWindowController.h"

// The settings window. This form shows its name only. GUI thread only.
class SettingsModal : public ModalWindowController {
    Q_OBJECT
public:
    static std::shared_ptr<SettingsModal> Create();
    SettingsModal();

protected:
    void closeEvent(QCloseEvent* event) override;
};
