#pragma once

#include <memory>

#include <QString>

#include "windows/ModalWindow/ModalWindowController.h"

// The About window: this build's version, the release notes of this version from the update file
// server, the notices of the open-source parts this build uses, and the maker's policy pages. Kept by
// the application object; closing it hands it back there. GUI thread only.
class AboutModal : public ModalWindowController {
    Q_OBJECT
public:
    static std::shared_ptr<AboutModal> Create();
    AboutModal();

    // The update root (the build's, or the configuration's "UpdateURLRoot") with this version's file.
    static QString ReleaseNotesUrl();

Q_SIGNALS:
    // After a close: the owner releases the window once the close returned.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadQML();
};
Q_DECLARE_METATYPE(AboutModal*)
