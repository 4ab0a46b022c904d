#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Controls/ProgressButton.h"
#include "Update/UpdaterModel.h"
#include "base/ViewController.h"

// What the update screen offers: an optional update the user may put off, or a required one.
struct UpdaterViewControllerState {
    QString title;
    QString upgradeButton;
    bool isForceUpdate = false;

    static UpdaterViewControllerState update() { return {QStringLiteral("New version available"), QStringLiteral("UPDATE"), false}; }
    static UpdaterViewControllerState forceUpdate() { return {QStringLiteral("Upgrade required"), QStringLiteral("UPGRADE"), true}; }
};

// The update screen: the offered version, its release notes and the ways on (remind me later, skip
// this version, update). Update downloads the package with a progress bar and hands it to the
// desktop's installer (the program then quits); a failure is told in an Error toast and the user may
// try again. In the required form only the upgrade is offered. Dragging its background moves its
// window. Main thread only; late answers for a screen that went are dropped.
class UpdaterViewController : public HalvorenBase::ViewController {
    Q_OBJECT
public:
    UpdaterViewController(std::shared_ptr<Halvoren::Shell::UpdaterModel> model, QString version,
                          UpdaterViewControllerState state, QObject* parent = nullptr);

    // The optional window's size.
    static constexpr QSize preferredSize{500, 600};

    // Called by close, remind and skip; empty in the required form.
    std::function<void()> onClose;

    // "New version available: Halvoren Studio 4.3.0 for Linux".
    QString headerText() const;
    const UpdaterViewControllerState& state() const { return state_; }
    HalvorenUI::ProgressButton* remindLaterButton() const { return remindLaterButton_; }
    HalvorenUI::ProgressButton* skipVersionButton() const { return skipVersionButton_; }
    HalvorenUI::ProgressButton* updateButton() const { return updateButton_; }
    HalvorenUI::HoverButton* closeButton() const { return closeButton_; }
    QProgressBar* progressIndicator() const { return progressIndicator_; }
    // The notes' lines as shown ("•\t" and the line).
    QStringList featureLines() const;
    QStringList fixLines() const;

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    HalvorenUI::ProgressButton* makeSecondaryButton(const QString& title, std::function<void()> action);
    QWidget* makeNotesBox(QWidget* section);
    void showNotes(const Halvoren::Shell::ReleaseNotesEntry& notes);
    void download();
    void showError(const QString& message);

    std::shared_ptr<Halvoren::Shell::UpdaterModel> model_;
    UpdaterViewControllerState state_;
    QString version_;
    HalvorenUI::HoverButton* closeButton_ = nullptr;
    HalvorenUI::ProgressButton* remindLaterButton_ = nullptr;
    HalvorenUI::ProgressButton* skipVersionButton_ = nullptr;
    HalvorenUI::ProgressButton* updateButton_ = nullptr;
    QWidget* featuresSection_ = nullptr;
    QWidget* fixesSection_ = nullptr;
    QProgressBar* progressIndicator_ = nullptr;
};
