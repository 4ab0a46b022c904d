#pragma once

#include <QColor>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "HalvorenUI/Controls/ProgressButton.h"

class QVariantAnimation;

namespace HalvorenUI {

// A dashed frame that takes one video file, dropped onto it or chosen in a file dialog. Empty it invites
// a drop and offers a browse button; with selectedFile set it shows the path and a clear button. It only
// reports: a drop or a choice goes to onFileSelected, the owner decides and sets selectedFile. A drag of
// exactly one acceptable file arms it (green frame, marching dashes); leaving or dropping disarms it.
// File-name extensions are compared without regard to case ("clip.MOV" is a video). Main thread only.
class DropFilesView : public QWidget {
public:
    DropFilesView();
    ~DropFilesView() override;

    std::function<void(const QString& path)> onFileSelected;
    std::function<void()> onClear;

    const std::optional<QString>& selectedFile() const { return selectedFile_; }
    void setSelectedFile(std::optional<QString> path);
    // Lower case, without dots; accepted by drops and offered by the file dialog.
    QStringList allowedFileTypes;
    static QStringList defaultFileTypes();

    QLabel* filePathTitleLabel() const { return filePathTitleLabel_; }
    QLabel* filePathLabel() const { return filePathLabel_; }
    QLabel* titleLabel() const { return titleLabel_; }
    ProgressButton* openFileButton() const { return openFileButton_; }
    ProgressButton* cancelButton() const { return cancelButton_; }
    QWidget* emptyContentView() const { return emptyContentView_; }
    QWidget* selectedFileContentView() const { return selectedFileContentView_; }

    // The local files among the drag's data whose extension is allowed, in their order.
    QStringList filesOnPasteboard(const QMimeData* data) const;
    // The file dialog's filter for the extensions, each in lower and upper case.
    static QString nameFilter(const QStringList& types);

    // What the frame shows.
    bool isArmed() const { return armed_; }
    QColor strokeColor() const { return armed_ ? activeStroke() : restStroke(); }
    QColor fillColor() const { return armed_ ? activeFill() : restFill(); }
    bool isDashAnimating() const;
    double lineDashPhase() const { return dashPhase_; }
    // The frame's line runs along the bounds inset by 2.
    QRectF boundaryRect() const { return QRectF(rect()).adjusted(2, 2, -2, -2); }
    // The dialog of the last browse while it is open.
    QFileDialog* openPanel() const { return openPanel_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QColor restStroke();
    static QColor restFill();
    static QColor activeStroke();
    static QColor activeFill();
    void rest();
    void browse();
    void refresh(const std::optional<QString>& path);

    std::optional<QString> selectedFile_;
    QLabel* filePathTitleLabel_;
    QLabel* filePathLabel_;
    QLabel* titleLabel_;
    ProgressButton* openFileButton_;
    ProgressButton* cancelButton_;
    QWidget* selectedFileContentView_;
    QWidget* emptyContentView_;
    bool armed_ = false;
    double dashPhase_ = 0;
    QPointer<QVariantAnimation> dashAnimation_;
    QPointer<QFileDialog> openPanel_;
};

} // namespace HalvorenUI
