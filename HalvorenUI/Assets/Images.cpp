/*
 * Gives access to the library's bundled pictures by name and recolours them. An accessor in Images
 * builds an ImageAsset from a fixed name; image() has resourcePath() find the file and wraps it in
 * a QIcon, or ends the process when there is none. Nothing is cached here, so each call searches
 * the resources again and a caller that paints often should keep the icon. Images::all() lists the
 * names without loading anything. tinted() and lit() work on pictures already obtained and return
 * new ones, leaving the original as it was.
 */
#include "HalvorenUI/Assets/Images.h"

#include "HalvorenUI/Assets/Colors.h"

#include <QDir>
#include <QFile>
#include <QPainter>

namespace HalvorenUI {

namespace {

// Ends in a slash because the asset's name is appended to it directly.
constexpr const char* kImageResources = ":/halvoren-ui/images/";

} // namespace

std::optional<QString> ImageAsset::resourcePath() const
{
    // The order decides which file wins: for "copy" the search tries
    // ":/halvoren-ui/images/copy.svg" and then "copy.png", so a vector file hides a bitmap of the
    // same name. Resource paths are case-sensitive, so the name must match the file's spelling
    // exactly.
    for (const char* extension : {".svg", ".png"}) {
        const QString path = QString::fromLatin1(kImageResources) + name + QString::fromLatin1(extension);
        if (QFile::exists(path))
            return path;
    }
    // Reports absence without stopping, which makes this the call for probing a name; image()
    // treats the same result as fatal.
    return std::nullopt;
}

QIcon ImageAsset::image() const
{
    const std::optional<QString> path = resourcePath();
    // An asset that cannot be found ends the process here, at the call that needs it, so the
    // dereference below is reached only with a path.
    if (!path)
        qFatal("Unable to load image asset named %s.", qPrintable(name));
    // QIcon reads the file when a pixmap is first needed, so this proves only that the file
    // exists. One with unreadable content gets through and shows up later as an empty picture.
    return QIcon(*path);
}

namespace Images {

// The pattern for the accessors that follow: the literal is the file's name without its extension.
// A misspelt one still compiles and ends the process at the first call, so try a new accessor once
// after adding it, and give it a row in all() as well.
QIcon blackArrow()
{
    return ImageAsset{QStringLiteral("blackArrow")}.image();
}

QIcon closeWindow()
{
    return ImageAsset{QStringLiteral("closeWindow")}.image();
}

QIcon constructionIcon()
{
    // The asset's name starts with a capital C, unlike the function's. The two must stay
    // different, since the lookup is case-sensitive; all() carries the same pair.
    return ImageAsset{QStringLiteral("ConstructionIcon")}.image();
}

QIcon passwordResetLock()
{
    return ImageAsset{QStringLiteral("passwordResetLock")}.image();
}

QIcon twoFactorLock()
{
    return ImageAsset{QStringLiteral("twoFactorLock")}.image();
}

QIcon integrationAppDavinci()
{
    return ImageAsset{QStringLiteral("integrationAppDavinci")}.image();
}

QIcon integrationAppFlame()
{
    return ImageAsset{QStringLiteral("integrationAppFlame")}.image();
}

QIcon integrationHelp()
{
    return ImageAsset{QStringLiteral("integrationHelp")}.image();
}

QIcon integrationSettings()
{
    return ImageAsset{QStringLiteral("integrationSettings")}.image();
}

QIcon streamSelectorArrow()
{
    return ImageAsset{QStringLiteral("streamSelectorArrow")}.image();
}

QIcon windowMinimize()
{
    return ImageAsset{QStringLiteral("windowMinimize")}.image();
}

QIcon alertsIcon()
{
    return ImageAsset{QStringLiteral("alertsIcon")}.image();
}

// A separate asset from copyAction() further down. Both names resolve, so mixing them up shows the
// wrong picture and raises no error.
QIcon copy()
{
    return ImageAsset{QStringLiteral("copy")}.image();
}

QIcon dots()
{
    return ImageAsset{QStringLiteral("dots")}.image();
}

QIcon participantCount()
{
    return ImageAsset{QStringLiteral("participantCount")}.image();
}

QIcon plus()
{
    return ImageAsset{QStringLiteral("plus")}.image();
}

QIcon questionMark()
{
    return ImageAsset{QStringLiteral("questionMark")}.image();
}

// A file of its own, not a recoloured questionMark(), so a change to one drawing has to be
// repeated in the other.
QIcon questionMarkWhite()
{
    return ImageAsset{QStringLiteral("questionMarkWhite")}.image();
}

// The eight room backgrounds are separate functions with the number written into the name, and
// none takes an index. Code that picks one by number needs its own mapping and must keep it within
// 1 to 8, or go by the names in all(). A ninth needs its file, a function here and a row in all().
QIcon roomBackgroundImage1()
{
    return ImageAsset{QStringLiteral("roomBackgroundImage1")}.image();
}

QIcon roomBackgroundImage2()
{
    return ImageAsset{QStringLiteral("roomBackgroundImage2")}.image();
}

QIcon roomBackgroundImage3()
{
    return ImageAsset{QStringLiteral("roomBackgroundImage3")}.image();
}

QIcon roomBackgroundImage4()
{
    return ImageAsset{QStringLiteral("roomBackgroundImage4")}.image();
}

QIcon roomBackgroundImage5()
{
    return ImageAsset{QStringLiteral("roomBackgroundImage5")}.image();
}

QIcon roomBackgroundImage6()
{
    return ImageAsset{QStringLiteral("roomBackgroundImage6")}.image();
}

QIcon roomBackgroundImage7()
{
    return ImageAsset{QStringLiteral("roomBackgroundImage7")}.image();
}

QIcon roomBackgroundImage8()
{
    return ImageAsset{QStringLiteral("roomBackgroundImage8")}.image();
}

// Resolves to its own file, independent of blackArrow() and streamSelectorArrow(); replacing one
// of these drawings leaves the others as they are.
QIcon arrow()
{
    return ImageAsset{QStringLiteral("arrow")}.image();
}

// Returns a picture, while Fonts::bold() returns a font and FontsAssets::Interface::bold() a face
// description. The namespace tells them apart, so keep the qualifier where several are in use.
QIcon bold()
{
    return ImageAsset{QStringLiteral("bold")}.image();
}

QIcon circle()
{
    return ImageAsset{QStringLiteral("circle")}.image();
}

// Separate from clearChat(), which has a file of its own.
QIcon clear()
{
    return ImageAsset{QStringLiteral("clear")}.image();
}

QIcon dash()
{
    return ImageAsset{QStringLiteral("dash")}.image();
}

QIcon eraser()
{
    return ImageAsset{QStringLiteral("eraser")}.image();
}

QIcon fontFamily()
{
    return ImageAsset{QStringLiteral("fontFamily")}.image();
}

QIcon fontSize()
{
    return ImageAsset{QStringLiteral("fontSize")}.image();
}

// The asset is called "italicize", not "italic"; the shorter name would find nothing under this
// spelling and end the process.
QIcon italicize()
{
    return ImageAsset{QStringLiteral("italicize")}.image();
}

QIcon line()
{
    return ImageAsset{QStringLiteral("line")}.image();
}

QIcon pencil()
{
    return ImageAsset{QStringLiteral("pencil")}.image();
}

QIcon redo()
{
    return ImageAsset{QStringLiteral("redo")}.image();
}

QIcon square()
{
    return ImageAsset{QStringLiteral("square")}.image();
}

// Lower-case text() is an image accessor and has nothing to do with the FontsAssets::Text family.
QIcon text()
{
    return ImageAsset{QStringLiteral("text")}.image();
}

QIcon undo()
{
    return ImageAsset{QStringLiteral("undo")}.image();
}

QIcon copyAction()
{
    return ImageAsset{QStringLiteral("copyAction")}.image();
}

QIcon exportConfig()
{
    return ImageAsset{QStringLiteral("exportConfig")}.image();
}

QIcon exportFrame()
{
    return ImageAsset{QStringLiteral("exportFrame")}.image();
}

QIcon importConfig()
{
    return ImageAsset{QStringLiteral("importConfig")}.image();
}

// This and selectorPicker() are two independent icons. Neither switches to the other by itself, so
// a control that shows both has to set the icon again when its state changes.
QIcon selectorClosePicker()
{
    return ImageAsset{QStringLiteral("selectorClosePicker")}.image();
}

QIcon selectorPicker()
{
    return ImageAsset{QStringLiteral("selectorPicker")}.image();
}

QIcon showSecureAction()
{
    return ImageAsset{QStringLiteral("showSecureAction")}.image();
}

QIcon bell()
{
    return ImageAsset{QStringLiteral("bell")}.image();
}

QIcon googleLogo()
{
    return ImageAsset{QStringLiteral("googleLogo")}.image();
}

// Comes as a QIcon like the small symbols, so the caller chooses the size when asking for a
// pixmap. From a bitmap file, QIcon may return a pixmap smaller than requested but not a larger
// one, so code filling an area has to scale the result itself.
QIcon loginBackground()
{
    return ImageAsset{QStringLiteral("loginBackground")}.image();
}

QIcon loginEndpointPicker()
{
    return ImageAsset{QStringLiteral("loginEndpointPicker")}.image();
}

QIcon microsoftLogo()
{
    return ImageAsset{QStringLiteral("microsoftLogo")}.image();
}

QIcon navigation()
{
    return ImageAsset{QStringLiteral("navigation")}.image();
}

// The black version is a file of its own. It is not derived from navigation() through tinted(), so
// the two shapes agree only as long as both files are kept alike.
QIcon navigationBlack()
{
    return ImageAsset{QStringLiteral("navigationBlack")}.image();
}

QIcon ssoLogin()
{
    return ImageAsset{QStringLiteral("ssoLogin")}.image();
}

// The plain, large and small logos are three assets, and the icon returned here knows only its own
// file. Asking it for a big pixmap does not bring in halvorenLogoLarge(); the caller picks the
// variant.
QIcon halvorenLogo()
{
    return ImageAsset{QStringLiteral("halvorenLogo")}.image();
}

QIcon halvorenLogoLarge()
{
    return ImageAsset{QStringLiteral("halvorenLogoLarge")}.image();
}

QIcon halvorenLogoSmall()
{
    return ImageAsset{QStringLiteral("halvorenLogoSmall")}.image();
}

// The menu icons carry no order or action, only a picture; which entry shows which icon is up to
// the code that builds the menu.
QIcon menuAccount()
{
    return ImageAsset{QStringLiteral("menuAccount")}.image();
}

QIcon menuAdmin()
{
    return ImageAsset{QStringLiteral("menuAdmin")}.image();
}

QIcon menuDashboard()
{
    return ImageAsset{QStringLiteral("menuDashboard")}.image();
}

QIcon menuLogout()
{
    return ImageAsset{QStringLiteral("menuLogout")}.image();
}

QIcon menuSettings()
{
    return ImageAsset{QStringLiteral("menuSettings")}.image();
}

QIcon metadataSelector()
{
    return ImageAsset{QStringLiteral("metadataSelector")}.image();
}

// Here "Icon" is part of the file's name, while names such as "bell" and "dots" go without it.
// There is no common rule to derive a name from, so copy the spelling from all().
QIcon infoIcon()
{
    return ImageAsset{QStringLiteral("infoIcon")}.image();
}

QIcon modalExclamationMark()
{
    return ImageAsset{QStringLiteral("modalExclamationMark")}.image();
}

QIcon appleLogo()
{
    return ImageAsset{QStringLiteral("appleLogo")}.image();
}

QIcon calendarIcon()
{
    return ImageAsset{QStringLiteral("calendarIcon")}.image();
}

// The camera states are separate assets, not modes of a single QIcon. Asking cameraEnabled() for
// QIcon::Disabled gives Qt's greyed version of that picture and not this one, so callers must
// choose the function that fits the state.
QIcon cameraDisabled()
{
    return ImageAsset{QStringLiteral("cameraDisabled")}.image();
}

QIcon cameraDisabledBackground()
{
    return ImageAsset{QStringLiteral("cameraDisabledBackground")}.image();
}

QIcon cameraEnabled()
{
    return ImageAsset{QStringLiteral("cameraEnabled")}.image();
}

// cameraNone(), cameraPermissions() and cameraUnavailable() load three different files. Nothing
// here maps a device's condition to one of them; that decision rests with the caller.
QIcon cameraNone()
{
    return ImageAsset{QStringLiteral("cameraNone")}.image();
}

QIcon cameraPermissions()
{
    return ImageAsset{QStringLiteral("cameraPermissions")}.image();
}

QIcon cameraUnavailable()
{
    return ImageAsset{QStringLiteral("cameraUnavailable")}.image();
}

QIcon chatsTab()
{
    return ImageAsset{QStringLiteral("chatsTab")}.image();
}

QIcon checkConfirm()
{
    return ImageAsset{QStringLiteral("checkConfirm")}.image();
}

QIcon checkDiscard()
{
    return ImageAsset{QStringLiteral("checkDiscard")}.image();
}

// The two checkbox pictures are not joined as the Off and On states of one QIcon, so a checkable
// control given just one keeps showing it when toggled. Swap the icon, or build a QIcon that holds
// both.
QIcon checkboxDeselected()
{
    return ImageAsset{QStringLiteral("checkboxDeselected")}.image();
}

QIcon checkboxSelected()
{
    return ImageAsset{QStringLiteral("checkboxSelected")}.image();
}

QIcon clearChat()
{
    return ImageAsset{QStringLiteral("clearChat")}.image();
}

QIcon deviceSettings()
{
    return ImageAsset{QStringLiteral("deviceSettings")}.image();
}

QIcon exportChat()
{
    return ImageAsset{QStringLiteral("exportChat")}.image();
}

// The microphone set has the same five states as the camera set, Disabled, Enabled, None,
// Permissions and Unavailable, but no counterpart to cameraDisabledBackground(). Code written for
// both devices has to allow for that difference.
QIcon microphoneDisabled()
{
    return ImageAsset{QStringLiteral("microphoneDisabled")}.image();
}

QIcon microphoneEnabled()
{
    return ImageAsset{QStringLiteral("microphoneEnabled")}.image();
}

QIcon microphoneNone()
{
    return ImageAsset{QStringLiteral("microphoneNone")}.image();
}

QIcon microphonePermissions()
{
    return ImageAsset{QStringLiteral("microphonePermissions")}.image();
}

QIcon microphoneUnavailable()
{
    return ImageAsset{QStringLiteral("microphoneUnavailable")}.image();
}

QIcon notesCheck()
{
    return ImageAsset{QStringLiteral("notesCheck")}.image();
}

QIcon notesTab()
{
    return ImageAsset{QStringLiteral("notesTab")}.image();
}

// An asset of its own, not a combination of recordingsTab() and chatsTab(); changing either of
// those does not alter it.
QIcon recordingsChatsTab()
{
    return ImageAsset{QStringLiteral("recordingsChatsTab")}.image();
}

QIcon recordingsPlaceholder()
{
    return ImageAsset{QStringLiteral("recordingsPlaceholder")}.image();
}

QIcon recordingsTab()
{
    return ImageAsset{QStringLiteral("recordingsTab")}.image();
}

QIcon smpteColors()
{
    return ImageAsset{QStringLiteral("smpteColors")}.image();
}

QIcon speakerTest()
{
    return ImageAsset{QStringLiteral("speakerTest")}.image();
}

QIcon testPlayback()
{
    return ImageAsset{QStringLiteral("testPlayback")}.image();
}

// The three metadata arrows differ by file and not by tint, and the caller turns its own rating
// into one of the functions. A further rating would need another file, accessor and row in all().
QIcon metadataArrowNonoptimal()
{
    return ImageAsset{QStringLiteral("metadataArrowNonoptimal")}.image();
}

QIcon metadataArrowOptimal()
{
    return ImageAsset{QStringLiteral("metadataArrowOptimal")}.image();
}

QIcon metadataArrowUnavailable()
{
    return ImageAsset{QStringLiteral("metadataArrowUnavailable")}.image();
}

QIcon metadataHelpIcon()
{
    return ImageAsset{QStringLiteral("metadataHelpIcon")}.image();
}

QIcon metadataPanelBackground()
{
    return ImageAsset{QStringLiteral("metadataPanelBackground")}.image();
}

// Not the same file as checkConfirm() or notesCheck(), in spite of the similar names.
QIcon checkMark()
{
    return ImageAsset{QStringLiteral("checkMark")}.image();
}

QIcon download()
{
    return ImageAsset{QStringLiteral("download")}.image();
}

// exclamation(), exclamationMark() and modalExclamationMark() are three assets with nearly the
// same name. Since each is looked up by its own literal, taking the wrong one goes unnoticed until
// the picture is seen.
QIcon exclamation()
{
    return ImageAsset{QStringLiteral("exclamation")}.image();
}

QIcon exclamationMark()
{
    return ImageAsset{QStringLiteral("exclamationMark")}.image();
}

QIcon closeThumbnailsWindow()
{
    return ImageAsset{QStringLiteral("closeThumbnailsWindow")}.image();
}

// The Hover variants, here and for the grid, horizontal and vertical views, are plain icons of
// their own. Qt does not show them on mouse-over by itself; a widget has to swap the icon when the
// pointer enters and swap it back when it leaves.
QIcon closeThumbnailsWindowHover()
{
    return ImageAsset{QStringLiteral("closeThumbnailsWindowHover")}.image();
}

QIcon dragIcon()
{
    return ImageAsset{QStringLiteral("dragIcon")}.image();
}

QIcon gridView()
{
    return ImageAsset{QStringLiteral("gridView")}.image();
}

QIcon gridViewHover()
{
    return ImageAsset{QStringLiteral("gridViewHover")}.image();
}

QIcon horizontalView()
{
    return ImageAsset{QStringLiteral("horizontalView")}.image();
}

QIcon horizontalViewHover()
{
    return ImageAsset{QStringLiteral("horizontalViewHover")}.image();
}

QIcon verticalView()
{
    return ImageAsset{QStringLiteral("verticalView")}.image();
}

QIcon verticalViewHover()
{
    return ImageAsset{QStringLiteral("verticalViewHover")}.image();
}

// Pairs the accessor's name (first) with the asset's name (second), in the order of the functions
// above. The two differ only for constructionIcon, whose asset is "ConstructionIcon". The list is
// written by hand, so an accessor without a row here compiles but stays invisible to code that
// walks the list. No resource is touched, so it can be used to check the second names through
// resourcePath() without risking the fatal exit in image().
const std::vector<std::pair<QString, QString>>& all()
{
    static const std::vector<std::pair<QString, QString>> names{
        {QStringLiteral("blackArrow"), QStringLiteral("blackArrow")},
        {QStringLiteral("closeWindow"), QStringLiteral("closeWindow")},
        {QStringLiteral("constructionIcon"), QStringLiteral("ConstructionIcon")},
        {QStringLiteral("passwordResetLock"), QStringLiteral("passwordResetLock")},
        {QStringLiteral("twoFactorLock"), QStringLiteral("twoFactorLock")},
        {QStringLiteral("integrationAppDavinci"), QStringLiteral("integrationAppDavinci")},
        {QStringLiteral("integrationAppFlame"), QStringLiteral("integrationAppFlame")},
        {QStringLiteral("integrationHelp"), QStringLiteral("integrationHelp")},
        {QStringLiteral("integrationSettings"), QStringLiteral("integrationSettings")},
        {QStringLiteral("streamSelectorArrow"), QStringLiteral("streamSelectorArrow")},
        {QStringLiteral("windowMinimize"), QStringLiteral("windowMinimize")},
        {QStringLiteral("alertsIcon"), QStringLiteral("alertsIcon")},
        {QStringLiteral("copy"), QStringLiteral("copy")},
        {QStringLiteral("dots"), QStringLiteral("dots")},
        {QStringLiteral("participantCount"), QStringLiteral("participantCount")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("questionMark"), QStringLiteral("questionMark")},
        {QStringLiteral("questionMarkWhite"), QStringLiteral("questionMarkWhite")},
        {QStringLiteral("roomBackgroundImage1"), QStringLiteral("roomBackgroundImage1")},
        {QStringLiteral("roomBackgroundImage2"), QStringLiteral("roomBackgroundImage2")},
        {QStringLiteral("roomBackgroundImage3"), QStringLiteral("roomBackgroundImage3")},
        {QStringLiteral("roomBackgroundImage4"), QStringLiteral("roomBackgroundImage4")},
        {QStringLiteral("roomBackgroundImage5"), QStringLiteral("roomBackgroundImage5")},
        {QStringLiteral("roomBackgroundImage6"), QStringLiteral("roomBackgroundImage6")},
        {QStringLiteral("roomBackgroundImage7"), QStringLiteral("roomBackgroundImage7")},
        {QStringLiteral("roomBackgroundImage8"), QStringLiteral("roomBackgroundImage8")},
        {QStringLiteral("arrow"), QStringLiteral("arrow")},
        {QStringLiteral("bold"), QStringLiteral("bold")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("clear"), QStringLiteral("clear")},
        {QStringLiteral("dash"), QStringLiteral("dash")},
        {QStringLiteral("eraser"), QStringLiteral("eraser")},
        {QStringLiteral("fontFamily"), QStringLiteral("fontFamily")},
        {QStringLiteral("fontSize"), QStringLiteral("fontSize")},
        {QStringLiteral("italicize"), QStringLiteral("italicize")},
        {QStringLiteral("line"), QStringLiteral("line")},
        {QStringLiteral("pencil"), QStringLiteral("pencil")},
        {QStringLiteral("redo"), QStringLiteral("redo")},
        {QStringLiteral("square"), QStringLiteral("square")},
        {QStringLiteral("text"), QStringLiteral("text")},
        {QStringLiteral("undo"), QStringLiteral("undo")},
        {QStringLiteral("copyAction"), QStringLiteral("copyAction")},
        {QStringLiteral("exportConfig"), QStringLiteral("exportConfig")},
        {QStringLiteral("exportFrame"), QStringLiteral("exportFrame")},
        {QStringLiteral("importConfig"), QStringLiteral("importConfig")},
        {QStringLiteral("selectorClosePicker"), QStringLiteral("selectorClosePicker")},
        {QStringLiteral("selectorPicker"), QStringLiteral("selectorPicker")},
        {QStringLiteral("showSecureAction"), QStringLiteral("showSecureAction")},
        {QStringLiteral("bell"), QStringLiteral("bell")},
        {QStringLiteral("googleLogo"), QStringLiteral("googleLogo")},
        {QStringLiteral("loginBackground"), QStringLiteral("loginBackground")},
        {QStringLiteral("loginEndpointPicker"), QStringLiteral("loginEndpointPicker")},
        {QStringLiteral("microsoftLogo"), QStringLiteral("microsoftLogo")},
        {QStringLiteral("navigation"), QStringLiteral("navigation")},
        {QStringLiteral("navigationBlack"), QStringLiteral("navigationBlack")},
        {QStringLiteral("ssoLogin"), QStringLiteral("ssoLogin")},
        {QStringLiteral("halvorenLogo"), QStringLiteral("halvorenLogo")},
        {QStringLiteral("halvorenLogoLarge"), QStringLiteral("halvorenLogoLarge")},
        {QStringLiteral("halvorenLogoSmall"), QStringLiteral("halvorenLogoSmall")},
        {QStringLiteral("menuAccount"), QStringLiteral("menuAccount")},
        {QStringLiteral("menuAdmin"), QStringLiteral("menuAdmin")},
        {QStringLiteral("menuDashboard"), QStringLiteral("menuDashboard")},
        {QStringLiteral("menuLogout"), QStringLiteral("menuLogout")},
        {QStringLiteral("menuSettings"), QStringLiteral("menuSettings")},
        {QStringLiteral("metadataSelector"), QStringLiteral("metadataSelector")},
        {QStringLiteral("infoIcon"), QStringLiteral("infoIcon")},
        {QStringLiteral("modalExclamationMark"), QStringLiteral("modalExclamationMark")},
        {QStringLiteral("appleLogo"), QStringLiteral("appleLogo")},
        {QStringLiteral("calendarIcon"), QStringLiteral("calendarIcon")},
        {QStringLiteral("cameraDisabled"), QStringLiteral("cameraDisabled")},
        {QStringLiteral("cameraDisabledBackground"), QStringLiteral("cameraDisabledBackground")},
        {QStringLiteral("cameraEnabled"), QStringLiteral("cameraEnabled")},
        {QStringLiteral("cameraNone"), QStringLiteral("cameraNone")},
        {QStringLiteral("cameraPermissions"), QStringLiteral("cameraPermissions")},
        {QStringLiteral("cameraUnavailable"), QStringLiteral("cameraUnavailable")},
        {QStringLiteral("chatsTab"), QStringLiteral("chatsTab")},
        {QStringLiteral("checkConfirm"), QStringLiteral("checkConfirm")},
        {QStringLiteral("checkDiscard"), QStringLiteral("checkDiscard")},
        {QStringLiteral("checkboxDeselected"), QStringLiteral("checkboxDeselected")},
        {QStringLiteral("checkboxSelected"), QStringLiteral("checkboxSelected")},
        {QStringLiteral("clearChat"), QStringLiteral("clearChat")},
        {QStringLiteral("deviceSettings"), QStringLiteral("deviceSettings")},
        {QStringLiteral("exportChat"), QStringLiteral("exportChat")},
        {QStringLiteral("microphoneDisabled"), QStringLiteral("microphoneDisabled")},
        {QStringLiteral("microphoneEnabled"), QStringLiteral("microphoneEnabled")},
        {QStringLiteral("microphoneNone"), QStringLiteral("microphoneNone")},
        {QStringLiteral("microphonePermissions"), QStringLiteral("microphonePermissions")},
        {QStringLiteral("microphoneUnavailable"), QStringLiteral("microphoneUnavailable")},
        {QStringLiteral("notesCheck"), QStringLiteral("notesCheck")},
        {QStringLiteral("notesTab"), QStringLiteral("notesTab")},
        {QStringLiteral("recordingsChatsTab"), QStringLiteral("recordingsChatsTab")},
        {QStringLiteral("recordingsPlaceholder"), QStringLiteral("recordingsPlaceholder")},
        {QStringLiteral("recordingsTab"), QStringLiteral("recordingsTab")},
        {QStringLiteral("smpteColors"), QStringLiteral("smpteColors")},
        {QStringLiteral("speakerTest"), QStringLiteral("speakerTest")},
        {QStringLiteral("testPlayback"), QStringLiteral("testPlayback")},
        {QStringLiteral("metadataArrowNonoptimal"), QStringLiteral("metadataArrowNonoptimal")},
        {QStringLiteral("metadataArrowOptimal"), QStringLiteral("metadataArrowOptimal")},
        {QStringLiteral("metadataArrowUnavailable"), QStringLiteral("metadataArrowUnavailable")},
        {QStringLiteral("metadataHelpIcon"), QStringLiteral("metadataHelpIcon")},
        {QStringLiteral("metadataPanelBackground"), QStringLiteral("metadataPanelBackground")},
        {QStringLiteral("checkMark"), QStringLiteral("checkMark")},
        {QStringLiteral("download"), QStringLiteral("download")},
        {QStringLiteral("exclamation"), QStringLiteral("exclamation")},
        {QStringLiteral("exclamationMark"), QStringLiteral("exclamationMark")},
        {QStringLiteral("closeThumbnailsWindow"), QStringLiteral("closeThumbnailsWindow")},
        {QStringLiteral("closeThumbnailsWindowHover"), QStringLiteral("closeThumbnailsWindowHover")},
        {QStringLiteral("dragIcon"), QStringLiteral("dragIcon")},
        {QStringLiteral("gridView"), QStringLiteral("gridView")},
        {QStringLiteral("gridViewHover"), QStringLiteral("gridViewHover")},
        {QStringLiteral("horizontalView"), QStringLiteral("horizontalView")},
        {QStringLiteral("horizontalViewHover"), QStringLiteral("horizontalViewHover")},
        {QStringLiteral("verticalView"), QStringLiteral("verticalView")},
        {QStringLiteral("verticalViewHover"), QStringLiteral("verticalViewHover")},
    };
    // The list is built at the first call and lives as long as the process, so callers may hold
    // the reference.
    return names;
}

} // namespace Images

QImage tinted(const QImage& image, const QColor& color)
{
    // The conversion gives the picture an alpha channel and the format Qt paints on well. If it
    // already has that format, the data is shared at first, and opening the painter detaches it,
    // so the caller's image does not change.
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&copy);
    // SourceAtop keeps the alpha already in the picture and replaces only the colour: with opaque
    // red, a pixel of alpha 0.5 stays at 0.5 and turns red, and a clear pixel stays clear. A
    // colour that is itself half transparent mixes evenly with the old one. A picture without
    // transparency ends up as a filled rectangle, so this suits symbols on a clear background.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(copy.rect(), color);
    // Painting must end before the image is handed back; otherwise the painter would still be
    // active on it at the return.
    painter.end();
    return copy;
}

} // namespace HalvorenUI

namespace HalvorenUI {

// Renders the icon at the given size, recolours it with the titleText colour and wraps the result
// as a new icon. That icon holds a single bitmap, so ask for the size it will be shown at:
// enlarging it later gains no detail, even when the source was an SVG. The colour is looked up at
// this call, so icons made earlier keep theirs after ColorCatalogue::use(). It goes through
// QPixmap, so call it on the GUI thread.
QIcon lit(const QIcon& image, QSize size)
{
    return QIcon(QPixmap::fromImage(tinted(image.pixmap(size).toImage(), Colors::titleText())));
}

} // namespace HalvorenUI
