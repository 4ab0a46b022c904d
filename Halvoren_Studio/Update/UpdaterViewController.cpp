#include "Update/UpdaterViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

#include "AppInfo.h"
#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Controls/Toast.h"
#include "HalvorenUI/Hover/Trackable.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/Layer.h"
#include "log/Logger.h"

using namespace Halvoren::Shell;

namespace {

constexpr qreal kCornerRadius = 4;

// The window's outline with the view's rounded corners, as an X shape: without a compositor a
// translucent ground is drawn black, while a shaped window shows what lies behind its corners.
QRegion roundedShape(const QSize& size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(), QSizeF(size)), kCornerRadius, kCornerRadius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// Each made once, on first use.
const QFont& headerFont()
{
    static const QFont font = HalvorenUI::FontsAssets::Sans::medium().font(17);
    return font;
}
const QFont& noteFont()
{
    static const QFont font = HalvorenUI::FontsAssets::Sans::regular().font(14);
    return font;
}
const QFont& buttonFont()
{
    static const QFont font = HalvorenUI::FontsAssets::Sans::medium().font(13);
    return font;
}
const QFont& sectionFont()
{
    static const QFont font = HalvorenUI::FontsAssets::Sans::regular().font(10);
    return font;
}

QColor halfAlpha(QColor colour)
{
    colour.setAlphaF(0.5f);
    return colour;
}

QLabel* sectionTitle(const QString& text)
{
    QLabel* title = HalvorenUI::label(text);
    title->setFont(sectionFont());
    HalvorenUI::setTextColor(title, HalvorenUI::Colors::sectionTitle());
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return title;
}

// One line of the notes: a bullet, a tab, the line; wrapped lines start under the text.
QLabel* noteLine(const QString& line)
{
    auto* field = new QLabel;
    field->setTextFormat(Qt::RichText);
    const QString text = QStringLiteral("•\t") + line;
    field->setProperty("noteText", text);
    field->setText(QStringLiteral("<div style=\"margin-left:15px; text-indent:-15px; margin-bottom:8px\">&bull;&nbsp;&nbsp;%1</div>")
                       .arg(line.toHtmlEscaped()));
    field->setFont(noteFont());
    HalvorenUI::setTextColor(field, HalvorenUI::Colors::titleText());
    field->setWordWrap(true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Long lines wrap instead of widening the column.
    field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return field;
}

QStringList linesOf(const QWidget* section)
{
    QStringList lines;
    if (!section)
        return lines;
    for (const QLabel* line : section->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        lines << line->property("noteText").toString();
    return lines;
}

} // namespace

UpdaterViewController::UpdaterViewController(std::shared_ptr<UpdaterModel> model, QString version,
                                             UpdaterViewControllerState state, QObject* parent)
    : ViewController(parent)
    , model_(std::move(model))
    , state_(std::move(state))
    , version_(std::move(version))
{
}

QString UpdaterViewController::headerText() const
{
    return state_.title + QStringLiteral(": Halvoren Studio ") + version_ + QStringLiteral(" for Linux");
}

QStringList UpdaterViewController::featureLines() const
{
    return linesOf(featuresSection_);
}

QStringList UpdaterViewController::fixLines() const
{
    return linesOf(fixesSection_);
}

QWidget* UpdaterViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("updaterView"));
    HalvorenUI::Layer* layer = HalvorenUI::Layer::of(view);
    layer->setBackgroundColor(HalvorenUI::Colors::modalWindowBackground());
    layer->setCornerRadius(kCornerRadius);
    view->installEventFilter(this);
    return view;
}

QWidget* UpdaterViewController::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* title = HalvorenUI::label(headerText());
    title->setObjectName(QStringLiteral("updaterHeader"));
    title->setFont(headerFont());
    HalvorenUI::setTextColor(title, HalvorenUI::Colors::titleText());
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setWordWrap(true);
    row->addWidget(title, 1);
    QPointer<UpdaterViewController> self(this);
    closeButton_ = new HalvorenUI::HoverButton(std::nullopt, HalvorenUI::lit(HalvorenUI::Images::closeWindow(), QSize(12, 12)), QSize(12, 12),
                                               HalvorenUI::HoverButton::ImagePosition::left,
                                               HalvorenUI::HoverButton::ContentPosition::fill, std::nullopt, std::nullopt, {});
    closeButton_->setFixedSize(44, 44);
    HalvorenUI::Layer::of(closeButton_)->setCornerRadius(22);
    closeButton_->setTrackingViewState(HalvorenUI::HoverViewState::defaultFor(closeButton_));
    if (state_.isForceUpdate) {
        closeButton_->hide();
    } else {
        closeButton_->setOnAction([self] {
            if (self && self->onClose)
                self->onClose();
        });
    }
    row->addWidget(closeButton_, 0, Qt::AlignVCenter);
    return header;
}

HalvorenUI::ProgressButton* UpdaterViewController::makeSecondaryButton(const QString& title, std::function<void()> action)
{
    auto* button = new HalvorenUI::ProgressButton(title, std::move(action));
    button->setBackgroundColor(HalvorenUI::Colors::modalWindowSecondaryBackground());
    HalvorenUI::Layer* layer = HalvorenUI::Layer::of(button);
    layer->setBorderWidth(1);
    layer->setBorderColor(halfAlpha(HalvorenUI::Colors::sectionTitle()));
    layer->setCornerRadius(4);
    button->titleLabel()->setFont(buttonFont());
    HalvorenUI::setTextColor(button->titleLabel(), HalvorenUI::Colors::actionButtonText());
    return button;
}

QWidget* UpdaterViewController::makeNotesBox(QWidget* section)
{
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignTop);
    // The screen's ground shows through the box.
    QPalette clear = section->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    section->setPalette(clear);
    auto* box = new QScrollArea;
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setPalette(clear);
    box->viewport()->setPalette(clear);
    box->viewport()->setAutoFillBackground(false);
    box->setWidget(section);
    // The border round the scrolled part, a pixel outside it.
    auto* frame = new QWidget;
    frame->setMinimumHeight(180);
    HalvorenUI::Layer* layer = HalvorenUI::Layer::of(frame);
    layer->setBorderWidth(1);
    layer->setBorderColor(halfAlpha(HalvorenUI::Colors::sectionTitle()));
    layer->setCornerRadius(4);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(1, 1, 1, 1);
    inside->addWidget(box);
    return frame;
}

void UpdaterViewController::viewDidLoad()
{
    QPointer<UpdaterViewController> self(this);
    remindLaterButton_ = makeSecondaryButton(QStringLiteral("REMIND ME LATER"), [self] {
        if (self && self->onClose)
            self->onClose();
    });
    remindLaterButton_->setObjectName(QStringLiteral("remindLaterButton"));
    skipVersionButton_ = makeSecondaryButton(QStringLiteral("SKIP THIS VERSION"), [self] {
        if (!self)
            return;
        self->model_->skipVersion(self->version_);
        if (self->onClose)
            self->onClose();
    });
    skipVersionButton_->setObjectName(QStringLiteral("skipVersionButton"));
    updateButton_ = new HalvorenUI::ProgressButton(state_.upgradeButton, [self] {
        if (self)
            self->download();
    });
    updateButton_->setObjectName(QStringLiteral("updateButton"));
    updateButton_->setBackgroundColor(HalvorenUI::Colors::modalConfirmActionButton());
    updateButton_->activityIndicator()->foregroundColor = HalvorenUI::Colors::modalActionButtonText();
    updateButton_->titleLabel()->setFont(buttonFont());
    HalvorenUI::setTextColor(updateButton_->titleLabel(), HalvorenUI::Colors::modalActionButtonText());
    HalvorenUI::Layer::of(updateButton_)->setCornerRadius(4);
    // In the required form there is no way out but the upgrade.
    remindLaterButton_->setHidden(state_.isForceUpdate);
    skipVersionButton_->setHidden(state_.isForceUpdate);

    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    for (HalvorenUI::ProgressButton* button : {remindLaterButton_, skipVersionButton_, updateButton_}) {
        button->setFixedHeight(24);
        button->setMinimumWidth(button->titleLabel()->sizeHint().width() + 20);
        buttonRow->addWidget(button, 0, Qt::AlignVCenter);
    }
    buttonRow->addStretch(1);

    featuresSection_ = new QWidget;
    featuresSection_->setObjectName(QStringLiteral("featuresSection"));
    fixesSection_ = new QWidget;
    fixesSection_->setObjectName(QStringLiteral("fixesSection"));

    progressIndicator_ = new QProgressBar;
    progressIndicator_->setObjectName(QStringLiteral("updateProgress"));
    progressIndicator_->setRange(0, 1000);
    progressIndicator_->setValue(0);
    progressIndicator_->setTextVisible(false);
    progressIndicator_->hide();
    auto* progressRow = new QWidget;
    progressRow->setFixedHeight(24);
    auto* progressLayout = new QVBoxLayout(progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(progressIndicator_);

    auto* outer = new QVBoxLayout(view());
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    outer->addWidget(makeHeader());
    auto* notes = new QVBoxLayout;
    notes->setSpacing(8);
    notes->addWidget(sectionTitle(QStringLiteral("WHAT'S NEW")));
    notes->addWidget(makeNotesBox(featuresSection_), 1);
    notes->addWidget(sectionTitle(QStringLiteral("BUG FIXES")));
    notes->addWidget(makeNotesBox(fixesSection_), 1);
    outer->addLayout(notes, 1);
    outer->addWidget(progressRow);
    outer->addWidget(buttons);

    model_->fetchReleaseNotes(version_, [self](UpdateResult<ReleaseNotesEntry> result) {
        if (!self)
            return;
        if (const auto* failure = std::get_if<UpdateFailure>(&result)) {
            LOG(Halvoren::Logger::Error, "Shell", "%s",
                qPrintable(QStringLiteral("Failed to fetch the release notes of %1: %2").arg(self->version_, failure->reason)));
            self->showError(message(failure->error));
            return;
        }
        self->showNotes(std::get<ReleaseNotesEntry>(result));
    });
}

void UpdaterViewController::showNotes(const ReleaseNotesEntry& notes)
{
    for (auto [section, lines] : {std::pair{featuresSection_, &notes.features}, std::pair{fixesSection_, &notes.bugfixes}}) {
        for (QLabel* line : section->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            delete line;
        for (const QString& line : *lines)
            section->layout()->addWidget(noteLine(line));
    }
}

void UpdaterViewController::viewWillAppear()
{
    // Only the rounded view shows of a window of its own; the main window keeps its ground.
    QWidget* window = view()->window();
    if (window && !qobject_cast<QMainWindow*>(window)) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        window->setMask(roundedShape(window->size()));
    }
}

bool UpdaterViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A window of its own keeps its rounded shape at any size.
    if (watched == view() && event->type() == QEvent::Resize) {
        QWidget* window = view()->window();
        if (window && window != view() && !qobject_cast<QMainWindow*>(window) && !window->mask().isEmpty())
            window->setMask(roundedShape(window->size()));
    }
    // The frameless window moves with its background.
    if (watched == view() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (QWindow* window = view()->window()->windowHandle())
            window->startSystemMove();
    }
    return ViewController::eventFilter(watched, event);
}

void UpdaterViewController::download()
{
    // One download at a time.
    if (updateButton_->isAnimating())
        return;
    progressIndicator_->setValue(0);
    progressIndicator_->show();
    updateButton_->setAnimating(true);
    QPointer<UpdaterViewController> self(this);
    model_->downloadInstaller(
        version_,
        [self](double fraction) {
            if (self)
                self->progressIndicator_->setValue(int(std::clamp(fraction, 0.0, 1.0) * 1000));
        },
        [self](UpdateResult<QString> result) {
            if (!self)
                return;
            if (const auto* failure = std::get_if<UpdateFailure>(&result))
                self->showError(message(failure->error));
            self->updateButton_->setAnimating(false);
            self->progressIndicator_->setValue(0);
            self->progressIndicator_->hide();
        });
}

void UpdaterViewController::showError(const QString& text)
{
    HalvorenUI::showToast(view(), HalvorenUI::ToastType::error(text), true);
}
