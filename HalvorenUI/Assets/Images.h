#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <vector>
#include <optional>

namespace HalvorenUI {

// An image set of the library's resources, by name.
struct ImageAsset {
    QString name;

    // The image; a missing one is a packaging fault and stops the process.
    QIcon image() const;
    // The path of its resource, or nothing when the library has no image of that name.
    std::optional<QString> resourcePath() const;
};

// One accessor per image set, a new image on every call.
namespace Images {
QIcon blackArrow();
QIcon closeWindow();
QIcon constructionIcon();
QIcon passwordResetLock();
QIcon twoFactorLock();
QIcon integrationAppDavinci();
QIcon integrationAppFlame();
QIcon integrationHelp();
QIcon integrationSettings();
QIcon streamSelectorArrow();
QIcon windowMinimize();
QIcon alertsIcon();
QIcon copy();
QIcon dots();
QIcon participantCount();
QIcon plus();
QIcon questionMark();
QIcon questionMarkWhite();
QIcon roomBackgroundImage1();
QIcon roomBackgroundImage2();
QIcon roomBackgroundImage3();
QIcon roomBackgroundImage4();
QIcon roomBackgroundImage5();
QIcon roomBackgroundImage6();
QIcon roomBackgroundImage7();
QIcon roomBackgroundImage8();
QIcon arrow();
QIcon bold();
QIcon circle();
QIcon clear();
QIcon dash();
QIcon eraser();
QIcon fontFamily();
QIcon fontSize();
QIcon italicize();
QIcon line();
QIcon pencil();
QIcon redo();
QIcon square();
QIcon text();
QIcon undo();
QIcon copyAction();
QIcon exportConfig();
QIcon exportFrame();
QIcon importConfig();
QIcon selectorClosePicker();
QIcon selectorPicker();
QIcon showSecureAction();
QIcon bell();
QIcon googleLogo();
QIcon loginBackground();
QIcon loginEndpointPicker();
QIcon microsoftLogo();
QIcon navigation();
QIcon navigationBlack();
QIcon ssoLogin();
QIcon halvorenLogo();
QIcon halvorenLogoLarge();
QIcon halvorenLogoSmall();
QIcon menuAccount();
QIcon menuAdmin();
QIcon menuDashboard();
QIcon menuLogout();
QIcon menuSettings();
QIcon metadataSelector();
QIcon infoIcon();
QIcon modalExclamationMark();
QIcon appleLogo();
QIcon calendarIcon();
QIcon cameraDisabled();
QIcon cameraDisabledBackground();
QIcon cameraEnabled();
QIcon cameraNone();
QIcon cameraPermissions();
QIcon cameraUnavailable();
QIcon chatsTab();
QIcon checkConfirm();
QIcon checkDiscard();
QIcon checkboxDeselected();
QIcon checkboxSelected();
QIcon clearChat();
QIcon deviceSettings();
QIcon exportChat();
QIcon microphoneDisabled();
QIcon microphoneEnabled();
QIcon microphoneNone();
QIcon microphonePermissions();
QIcon microphoneUnavailable();
QIcon notesCheck();
QIcon notesTab();
QIcon recordingsChatsTab();
QIcon recordingsPlaceholder();
QIcon recordingsTab();
QIcon smpteColors();
QIcon speakerTest();
QIcon testPlayback();
QIcon metadataArrowNonoptimal();
QIcon metadataArrowOptimal();
QIcon metadataArrowUnavailable();
QIcon metadataHelpIcon();
QIcon metadataPanelBackground();
QIcon checkMark();
QIcon download();
QIcon exclamation();
QIcon exclamationMark();
QIcon closeThumbnailsWindow();
QIcon closeThumbnailsWindowHover();
QIcon dragIcon();
QIcon gridView();
QIcon gridViewHover();
QIcon horizontalView();
QIcon horizontalViewHover();
QIcon verticalView();
QIcon verticalViewHover();
// The accessors' names and the sets they read, in catalogue order.
const std::vector<std::pair<QString, QString>>& all();
} // namespace Images

// A copy of the image with every pixel's colour replaced by the colour, its transparency kept.
QImage tinted(const QImage& image, const QColor& color);
// The symbolic images are drawn dark: this one at the size, lit in "titleText" for dark backgrounds.
QIcon lit(const QIcon& image, QSize size);

} // namespace HalvorenUI
