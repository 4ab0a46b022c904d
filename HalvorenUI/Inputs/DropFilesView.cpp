/*
 * Takes one video file by drop or through a file dialog and hands its path to the owner's callback
 * without storing it. Both ways in follow allowedFileTypes: filesOnPasteboard checks a drag
 * against it, and nameFilter turns it into the dialog's patterns. The owner answers through
 * setSelectedFile, which switches between two content views laid over each other. A drag runs
 * apart from that: dragEnterEvent arms the frame and starts the dash animation, paintEvent draws
 * from armed_ and dashPhase_, and rest puts both back when the drag leaves, drops or is refused.
 */
#include "HalvorenUI/Inputs/DropFilesView.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {

QLabel* frameLabel(const QString& text, const QFont& font, Qt::Alignment alignment)
{
    QLabel* field = label(text);
    setTextColor(field, Colors::titleText());
    field->setFont(font);
    field->setAlignment(alignment);
    return field;
}

// One line, cut with an ellipsis at its end when it does not fit; the text itself stays whole.
class ElidingLabel : public QLabel {
public:
    ElidingLabel() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(rect(), int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

} // namespace

QStringList DropFilesView::defaultFileTypes()
{
    return {"3g2",   "3gp",  "3gp2", "3gpp", "amv",  "asf",  "avi",    "bik",    "bin",    "crf",  "dav",  "divx",
            "drc",   "dv",   "dvr-ms", "evo", "f4v", "flv",  "gvi",    "gxf",    "iso",    "m1v",  "m2v",  "m2t",
            "m2ts",  "m4v",  "mkv",  "mov",  "mp2",  "mp2v", "mp4",    "mp4v",   "mpe",    "mpeg", "mpeg1", "mpeg2",
            "mpeg4", "mpg",  "mpv2", "mts",  "mtv",  "mxf",  "mxg",    "nsv",    "nuv",    "ogg",  "ogm",  "ogv",
            "ogx",   "ps",   "rec",  "rm",   "rmvb", "rpl",  "thp",    "tod",    "tp",     "ts",   "tts",  "txd",
            "vob",   "vro",  "webm", "wm",   "wmv",  "wtv",  "xesc"};
}

DropFilesView::DropFilesView()
    : allowedFileTypes(defaultFileTypes()),
      filePathTitleLabel_(frameLabel(QStringLiteral("File selected"), Fonts::subtitleFont(), Qt::AlignLeft | Qt::AlignVCenter)),
      filePathLabel_(new ElidingLabel),
      titleLabel_(frameLabel(QStringLiteral("Drag and drop video file here \nor"), Fonts::accountFont(), Qt::AlignCenter)),
      openFileButton_(new ProgressButton(QStringLiteral("Browse video files"))),
      cancelButton_(new ProgressButton(QStringLiteral("Clear"))), selectedFileContentView_(new QWidget(this)),
      emptyContentView_(new QWidget(this))
{
    HalvorenUI::style(*openFileButton_, ProgressButtonStyles::modalAction());
    HalvorenUI::style(*cancelButton_, ProgressButtonStyles::cancel());
    // The button actions hold a guarded pointer, so one that runs after the view has gone does
    // nothing.
    QPointer<DropFilesView> self(this);
    openFileButton_->setOnAction([self] {
        if (self)
            self->browse();
    });
    // Clearing only reports: the path stays on show until the owner calls setSelectedFile without
    // a value.
    cancelButton_->setOnAction([self] {
        if (self && self->onClear)
            self->onClear();
    });
    Layer::of(this)->setBackgroundColor(restFill());
    setAcceptDrops(true);

    // The path shown one line high, cut at its end.
    setTextColor(filePathLabel_, Colors::titleText());
    filePathLabel_->setFont(Fonts::titleFont());
    filePathLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Ignored keeps the full path's size hint out of the layout, so a long path is elided and does
    // not widen the view.
    filePathLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel_->setWordWrap(true);

    auto* selected = new QVBoxLayout(selectedFileContentView_);
    selected->setContentsMargins(52, 26, 16, 0);
    selected->setSpacing(6);
    selected->addWidget(filePathTitleLabel_);
    selected->addWidget(filePathLabel_);
    // The layout's own spacing of 6 comes on top of these 20, which puts the button 26 below the
    // path.
    selected->addSpacing(26 - 6);
    cancelButton_->setFixedSize(std::max(180, cancelButton_->titleLabel()->sizeHint().width() + 24), 42);
    selected->addWidget(cancelButton_, 0, Qt::AlignHCenter);
    selected->addStretch(1);

    auto* empty = new QVBoxLayout(emptyContentView_);
    empty->setContentsMargins(16, 26, 16, 26);
    empty->setSpacing(12);
    // Across the frame, so that the invitation wraps inside it.
    empty->addWidget(titleLabel_);
    // 180 wide, or wider where this platform's face sets the title wider.
    openFileButton_->setFixedSize(std::max(180, openFileButton_->titleLabel()->sizeHint().width() + 24), 42);
    empty->addWidget(openFileButton_, 0, Qt::AlignHCenter);
    refresh(selectedFile_);
}

DropFilesView::~DropFilesView()
{
    // The dialog is made without a parent, so nothing else would delete one still open when the
    // view goes. The guarded pointer is null once the dialog has deleted itself.
    if (openPanel_)
        openPanel_->deleteLater();
}

QColor DropFilesView::restStroke()
{
    return Colors::dropFilesStrokeBackground();
}

QColor DropFilesView::restFill()
{
    return Colors::dropFilesBackground();
}

QColor DropFilesView::activeStroke()
{
    return Colors::dropFilesActiveStrokeBackground();
}

QColor DropFilesView::activeFill()
{
    return Colors::dropFilesActiveBackground();
}

void DropFilesView::setSelectedFile(std::optional<QString> path)
{
    selectedFile_ = std::move(path);
    refresh(selectedFile_);
}

void DropFilesView::refresh(const std::optional<QString>& path)
{
    filePathLabel_->setText(path.value_or(QString()));
    // Exactly one of the two content views is unhidden. The test is whether there is a value, not
    // whether there is text: an empty path still shows the selected view, with a blank line.
    emptyContentView_->setHidden(path.has_value());
    selectedFileContentView_->setHidden(!path.has_value());
}

QStringList DropFilesView::filesOnPasteboard(const QMimeData* data) const
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // Web addresses dragged from a browser carry URLs too, but have no local path to hand on.
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        // Cameras name their clips in capitals ("clip.MOV"): the extension's case does not matter.
        const QString extension = QFileInfo(path).suffix();
        // The suffix is what follows the last dot, so "trip.day1.mov" is judged by "mov". A name
        // without a dot has an empty suffix and passes only if the list holds an empty entry.
        if (allowedFileTypes.contains(extension, Qt::CaseInsensitive))
            paths << path;
    }
    return paths;
}

QString DropFilesView::nameFilter(const QStringList& types)
{
    QStringList patterns;
    // Both spellings go in as separate patterns: "mov" and "ts" give "Video files (*.mov *.MOV
    // *.ts *.TS)".
    for (const QString& type : types)
        patterns << QStringLiteral("*.") + type.toLower() << QStringLiteral("*.") + type.toUpper();
    return QStringLiteral("Video files (%1)").arg(patterns.join(u' '));
}

bool DropFilesView::isDashAnimating() const
{
    return dashAnimation_ && dashAnimation_->state() == QAbstractAnimation::Running;
}

void DropFilesView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only acceptable files are counted: one .mp4 beside a .txt arms the frame, while two .mp4
    // files are refused. The refusal goes through rest so that no armed look is left over from
    // before.
    if (filesOnPasteboard(event->mimeData()).size() != 1) {
        rest();
        event->ignore();
        return;
    }
    armed_ = true;
    // One period of the 4-on, 4-off dashes every 0.75 seconds, for as long as the drag stays.
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    // The end value is one whole dash period, 4 on and 4 off, so the jump from 8 back to 0 at each
    // loop cannot be seen. A change to the dash pattern in paintEvent needs the same change here.
    animation->setEndValue(8.0);
    animation->setDuration(750);
    animation->setLoopCount(-1);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        dashPhase_ = value.toDouble();
        QWidget::update();
    });
    // An animation from an earlier drag is dropped before the pointer moves on, or two of them
    // would write dashPhase_ in turn.
    if (dashAnimation_)
        dashAnimation_->deleteLater();
    dashAnimation_ = animation;
    // The animation deletes itself once rest stops it, and the guarded dashAnimation_ then becomes
    // null by itself.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QWidget::update();
}

void DropFilesView::rest()
{
    if (dashAnimation_)
        dashAnimation_->stop();
    dashPhase_ = 0;
    armed_ = false;
    QWidget::update();
}

void DropFilesView::dragLeaveEvent(QDragLeaveEvent* event)
{
    rest();
    event->accept();
}

void DropFilesView::dropEvent(QDropEvent* event)
{
    // Disarming comes first, so the frame is back at rest whether the drop is taken or refused,
    // and before the owner's callback runs.
    rest();
    const QStringList paths = filesOnPasteboard(event->mimeData());
    if (paths.size() != 1) {
        event->ignore();
        return;
    }
    // Copy is named as the action so that the source of the drag does not treat the drop as a move
    // and remove its file.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The callback is the last step, since the owner may delete this view in it.
    if (onFileSelected)
        onFileSelected(paths.front());
}

void DropFilesView::browse()
{
    // No parent is given, so the dialog is a window of its own; it deletes itself on closing, and
    // the destructor takes care of one still open.
    auto* dialog = new QFileDialog(nullptr, QString());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter(allowedFileTypes));
    // The filter's patterns compare without regard to case, as drops do.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    openPanel_ = dialog;
    QPointer<DropFilesView> self(this);
    // With this view as the connection's context, the handler is cut off when the view is
    // destroyed. Inside it, self is tested again after onFileSelected, because that callback may
    // delete the view.
    connect(dialog, &QFileDialog::finished, this, [self, dialog](int result) {
        if (result != QDialog::Accepted || !self)
            return;
        const QStringList chosen = dialog->selectedFiles();
        if (!chosen.isEmpty() && self->onFileSelected)
            self->onFileSelected(chosen.front());
        // The dialog may have left another window in front.
        if (self && self->window()->isVisible()) {
            self->window()->raise();
            self->window()->activateWindow();
        }
    });
    // open returns at once, so the choice arrives later through finished and browse has nothing to
    // return.
    dialog->open();
}

void DropFilesView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = boundaryRect();
    painter.fillRect(frame, fillColor());
    // Dash lengths count in pen widths: 4 on and 4 off at a width of 2.
    QPen pen(strokeColor(), 2);
    pen.setDashPattern({2, 2});
    // The offset counts in pen widths as well, hence the halving: a phase of 8 gives −4, one full
    // turn of the 2 + 2 pattern. The minus sign makes the dashes run forward along the line.
    pen.setDashOffset(-dashPhase_ / 2);
    // Flat caps keep each dash at its length; square or round ones would add half the pen's width
    // at both ends and eat into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawRect(frame);
}

void DropFilesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The view has no layout of its own, so both content views are stretched here, the hidden one
    // too, and switching between them needs no new geometry.
    selectedFileContentView_->setGeometry(rect());
    emptyContentView_->setGeometry(rect());
}

} // namespace HalvorenUI
