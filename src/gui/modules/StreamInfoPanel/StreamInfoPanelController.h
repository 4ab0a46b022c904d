/*
 * Gives QML a table of stream facts, a source cell beside a display cell for each property.
 * Compute turns a metadata record, a gamut coverage function and a bit depth into plain Cells, and
 * needs no controller instance for it. The objects QML binds to sit in values_, and both arrays
 * are indexed by Row. A StreamInfoPanelValue cannot change after it is made, so a changed row
 * needs a new object in its slot and then that row's signal, which makes bindings read the pointer
 * again.
 */
#pragma once

#include <QQuickItem>
#include <array>
#include <functional>
#include <memory>

#include "colour/VideoColorCharacteristics.h"
#include "display/VideoPresentationMetadata.h"

namespace Halvoren {
// A forward declaration is enough here, because the header only holds the handler through a
// shared_ptr and compares it with null.
class VideoFrameMetadataHandler;
}

// One immutable cell of the stream info panel.
class StreamInfoPanelValue : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the stream info panel")
    Q_PROPERTY(QString value READ GetValue CONSTANT)
    Q_PROPERTY(bool isAvailable READ IsAvailable CONSTANT)
    Q_PROPERTY(bool isOptimal READ IsOptimal CONSTANT)
public:
    // The whole state is passed in here, since there are no setters. No parent item is given
    // either, so the object's life rests with whoever holds the pointer.
    StreamInfoPanelValue(QString value, bool available, bool optimal)
        : value_(std::move(value)), available_(available), optimal_(optimal)
    {
    }
    QString GetValue() const { return value_; }
    bool IsAvailable() const { return available_; }
    bool IsOptimal() const { return optimal_; }

private:
    // The const fields are what make the CONSTANT properties true. QML does not listen for changes
    // of such a property, so a value altered in place would leave the old text on the screen.
    const QString value_;
    const bool available_;
    const bool optimal_;
};

// What a stream delivers beside what the viewer's window and display present, row by row, each display
// value marked by whether it loses anything against the stream. Threads: the GUI thread; the handler's
// change signal may come from any thread and is queued here.
class StreamInfoPanelController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isDataAvailable READ IsDataAvailable NOTIFY IsDataAvailableChanged)
    Q_PROPERTY(StreamInfoPanelValue* sourceResolution READ GetSourceResolution NOTIFY SourceResolutionChanged)
    Q_PROPERTY(StreamInfoPanelValue* displayResolution READ GetDisplayResolution NOTIFY DisplayResolutionChanged)
    Q_PROPERTY(StreamInfoPanelValue* sourceFrameRate READ GetSourceFrameRate NOTIFY SourceFrameRateChanged)
    Q_PROPERTY(StreamInfoPanelValue* displayFrameRate READ GetDisplayFrameRate NOTIFY DisplayFrameRateChanged)
    Q_PROPERTY(StreamInfoPanelValue* sourceColorSpace READ GetSourceColorSpace NOTIFY SourceColorSpaceChanged)
    Q_PROPERTY(StreamInfoPanelValue* displayColorSpace READ GetDisplayColorSpace NOTIFY DisplayColorSpaceChanged)
    Q_PROPERTY(StreamInfoPanelValue* sourceTransferFunction READ GetSourceTransferFunction NOTIFY
                   SourceTransferFunctionChanged)
    Q_PROPERTY(StreamInfoPanelValue* displayTransferFunction READ GetDisplayTransferFunction NOTIFY
                   DisplayTransferFunctionChanged)
    Q_PROPERTY(StreamInfoPanelValue* sourcePixelFormat READ GetSourcePixelFormat NOTIFY SourcePixelFormatChanged)
    Q_PROPERTY(StreamInfoPanelValue* displayPixelFormat READ GetDisplayPixelFormat NOTIFY DisplayPixelFormatChanged)

public:
    // The rows in their order, source then display for each property.
    enum Row {
        // The enumerators are array indices from 0 to 9. Source rows are even and their display
        // rows follow at the next odd index: SourceFrameRate is 2, DisplayFrameRate is 3.
        SourceResolution,
        DisplayResolution,
        SourceFrameRate,
        DisplayFrameRate,
        SourceColorSpace,
        DisplayColorSpace,
        SourceTransfer,
        DisplayTransfer,
        SourcePixelFormat,
        DisplayPixelFormat,
        // Stands last so that it equals the number of rows, here 10. A new row goes before it, and
        // then Cells and values_ grow with it.
        kRowCount
    };
    // The plain counterpart of StreamInfoPanelValue: it can be copied and compared without making
    // a QQuickItem.
    struct Cell {
        QString value;
        bool available = false;
        bool optimal = false;
        // Compares all three fields, so a cell whose text stays the same but whose optimal flag
        // flips still counts as different.
        bool operator==(const Cell&) const = default;
    };
    using Cells = std::array<Cell, kRowCount>;
    // The display's coverage of a gamut (0 to 1) and its bits per component.
    using Overlap = std::function<double(Halvoren::ColorSpacePrimaries)>;

    explicit StreamInfoPanelController(QQuickItem* parent = nullptr);
    ~StreamInfoPanelController() override;

    // The controller shares ownership of the handler. With null set, IsDataAvailable is false.
    void SetVideoFrameMetadataHandler(std::shared_ptr<Halvoren::VideoFrameMetadataHandler> handler);

    // The cells for one record. A display of unknown gamut counts as sRGB, of unknown depth as 8 bits.
    static Cells Compute(const Halvoren::VideoPresentationMetadata& metadata, const Overlap& overlap, int depth);
    static double GetAcceptableThreshold(Halvoren::ColorSpacePrimaries primaries);
    static unsigned GetDisplayPriority(Halvoren::TransferCharacteristic transfer);
    static unsigned GetDisplayPriority(Halvoren::ColorSpacePrimaries primaries);

    // Tells whether a handler is held, not whether a record has arrived from it.
    bool IsDataAvailable() const { return handler_ != nullptr; }
    // The getters lend a raw pointer that values_ goes on owning. It is null while the slot is
    // empty and must not be kept beyond the replacement of that slot.
    StreamInfoPanelValue* GetSourceResolution() const { return values_[SourceResolution].get(); }
    StreamInfoPanelValue* GetDisplayResolution() const { return values_[DisplayResolution].get(); }
    StreamInfoPanelValue* GetSourceFrameRate() const { return values_[SourceFrameRate].get(); }
    StreamInfoPanelValue* GetDisplayFrameRate() const { return values_[DisplayFrameRate].get(); }
    StreamInfoPanelValue* GetSourceColorSpace() const { return values_[SourceColorSpace].get(); }
    StreamInfoPanelValue* GetDisplayColorSpace() const { return values_[DisplayColorSpace].get(); }
    StreamInfoPanelValue* GetSourceTransferFunction() const { return values_[SourceTransfer].get(); }
    StreamInfoPanelValue* GetDisplayTransferFunction() const { return values_[DisplayTransfer].get(); }
    StreamInfoPanelValue* GetSourcePixelFormat() const { return values_[SourcePixelFormat].get(); }
    StreamInfoPanelValue* GetDisplayPixelFormat() const { return values_[DisplayPixelFormat].get(); }

public Q_SLOTS:
    // Takes no arguments, so a queued call brings no record with it.
    void MetadataChanged();

Q_SIGNALS:
    // Each property has its own signal, so a change in one row does not make QML read the others
    // again.
    void IsDataAvailableChanged();
    void SourceResolutionChanged();
    void DisplayResolutionChanged();
    void SourceFrameRateChanged();
    void DisplayFrameRateChanged();
    void SourceColorSpaceChanged();
    void DisplayColorSpaceChanged();
    void SourceTransferFunctionChanged();
    void DisplayTransferFunctionChanged();
    void SourcePixelFormatChanged();
    void DisplayPixelFormatChanged();

private:
    std::shared_ptr<Halvoren::VideoFrameMetadataHandler> handler_;
    // One slot per Row. The slots start as null pointers, and the getters return null until they
    // are filled.
    std::array<std::shared_ptr<StreamInfoPanelValue>, kRowCount> values_;
};
