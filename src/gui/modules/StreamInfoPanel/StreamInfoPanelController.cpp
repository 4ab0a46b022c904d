/*
 * Turns a stream's presentation metadata into ten rows of text for the info panel, pairing what
 * the source delivers with what the display shows, each with an available and an optimal flag. A
 * handler set on the controller announces changes; each announcement pulls the latest metadata,
 * runs it through Compute and republishes the rows one signal at a time. Compute works from its
 * arguments alone, with the handler's overlap lookup passed in as a callable. The ranking tables
 * decide whether the source's or the display's characteristic is named.
 */
#include "modules/StreamInfoPanel/StreamInfoPanelController.h"

#include <QQmlEngine>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "colour/VideoColorCharacteristics.h"
#include "display/VideoFrameMetadataHandler.h"

using Halvoren::ColorSpacePrimaries;
using Halvoren::TransferCharacteristic;

namespace {

QString Name(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString RateText(float rate) { return rate > 0 ? QString::number(rate, 'f', 2) + u" fps"_qs : u"Unknown"_qs; }

// The share of the display's pixels against the frame's. The areas are 64-bit: 8K × 100 overflows an int.
int64_t ResolutionPercent(int32_t sourceWidth, int32_t sourceHeight, int32_t displayWidth, int32_t displayHeight)
{
    // A source without an area would divide by zero below, so it counts as 100 percent.
    const int64_t source = int64_t(sourceWidth) * sourceHeight;
    if (source <= 0) {
        return 100;
    }
    // The ratio is of areas, not of edges: a 1920×1080 source shown at 960×540 gives 25, not 50.
    const int64_t display = int64_t(displayWidth) * displayHeight * 100;
    return std::llround(static_cast<double>(display) / static_cast<double>(source));
}

// Whole percent, truncated.
int Percent(double share) { return static_cast<int>(std::trunc(share * 100)); }

} // namespace

StreamInfoPanelController::StreamInfoPanelController(QQuickItem* parent) : QQuickItem(parent)
{
    // Gives every row an object before the first metadata comes, so that no entry is null: a dash,
    // neither available nor optimal.
    for (auto& value : values_) {
        value = std::make_shared<StreamInfoPanelValue>(u"-"_qs, false, false);
    }
}

StreamInfoPanelController::~StreamInfoPanelController() = default;

// Ranks are meant for comparison with each other. A code not listed ranks 0, so any listed source
// outranks such a display, and any display matches such a source.
unsigned StreamInfoPanelController::GetDisplayPriority(TransferCharacteristic transfer)
{
    switch (static_cast<int>(transfer)) {
    case 8:
    case 9:
    case 10: return 40;
    case 16: return 30;
    case 18: return 20;
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 11:
    case 13:
    case 14:
    case 15:
    case 17:
    case 64: return 10;
    case 12: return 1;
    default: return 0;
    }
}

// A separate scale from the transfer ranks; the two are not compared with each other.
unsigned StreamInfoPanelController::GetDisplayPriority(ColorSpacePrimaries primaries)
{
    switch (static_cast<int>(primaries)) {
    case 1: return 10;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 22: return 1;
    case 9: return 30;
    case 10: return 40;
    case 11:
    case 12: return 20;
    default: return 0;
    }
}

// The share of the source's primaries a display must exceed to count as optimal. The
// highest-ranked primaries ask for the least: rank 40 needs more than 0.5, rank 30 more than 0.85.
double StreamInfoPanelController::GetAcceptableThreshold(ColorSpacePrimaries primaries)
{
    switch (static_cast<int>(primaries)) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 22: return 0.98;
    case 9: return 0.85;
    case 10: return 0.5;
    case 11:
    case 12: return 0.9;
    default: return 1.0;
    }
}

StreamInfoPanelController::Cells StreamInfoPanelController::Compute(const Halvoren::VideoPresentationMetadata& m,
                                                                    const Overlap& overlapOf, int depth)
{
    Cells cells;
    cells[SourceResolution] = {QString::number(m.sourceWidth) + u"\u00d7"_qs + QString::number(m.sourceHeight), true,
                               true};
    // Optimal asks for equal width and height, not an equal area: 1920×1080 shown at 1080×1920
    // reads 100% and is still not optimal.
    cells[DisplayResolution] = {
        QString::number(ResolutionPercent(m.sourceWidth, m.sourceHeight, m.displayWidth, m.displayHeight)) + u"%"_qs,
        true, m.displayWidth == m.sourceWidth && m.displayHeight == m.sourceHeight};
    cells[SourceFrameRate] = {RateText(m.sourceFrameRate), m.sourceFrameRate > 0, true};
    // One frame per second of slack absorbs near-equal rates: a 60 fps source is met by 59.94 but
    // not by 58.5. With an unknown source rate there is nothing to fall short of, so the row is
    // optimal.
    cells[DisplayFrameRate] = {RateText(m.displayFrameRate), m.displayFrameRate > 0,
                               m.displayFrameRate >= m.sourceFrameRate - 1.0f || !(m.sourceFrameRate > 0)};

    // The lower-ranked side is named, and a tie goes to the source. Source code 9 (30) on display
    // code 1 (10) names the display's primaries and is never optimal, whatever the overlap.
    const unsigned rankD = GetDisplayPriority(m.displayColorSpacePrimaries);
    const unsigned rankS = GetDisplayPriority(m.sourceColorSpacePrimaries);
    const ColorSpacePrimaries shown = rankD < rankS ? m.displayColorSpacePrimaries : m.sourceColorSpacePrimaries;
    // A display the system says nothing about (no profile, no EDID) covers an unknown share: "Unknown".
    const double overlap = overlapOf ? overlapOf(shown) : 0.0;
    cells[SourceColorSpace] = {Name(Halvoren::GetColorSpacePrimariesName(m.sourceColorSpacePrimaries)), true, true};
    cells[DisplayColorSpace] = {
        overlap > 0 ? Name(Halvoren::GetColorSpacePrimariesName(shown)) + u" "_qs +
                          QString::number(Percent(overlap)) + u"%"_qs
                    : u"Unknown"_qs,
        overlap > 0, rankD < rankS ? false : overlap > GetAcceptableThreshold(m.sourceColorSpacePrimaries)};

    // A tie counts as kept. Source 16 (30) on display 18 (20) shows the display's name and is not
    // optimal; source 1 (10) on display 16 (30) shows the source's.
    const bool transferKept =
        GetDisplayPriority(m.displayTransferCharacteristic) >= GetDisplayPriority(m.sourceTransferCharacteristic);
    cells[SourceTransfer] = {Name(Halvoren::GetTransferCharacteristicName(m.sourceTransferCharacteristic)), true, true};
    cells[DisplayTransfer] = {
        Name(Halvoren::GetTransferCharacteristicName(transferKept ? m.sourceTransferCharacteristic
                                                                  : m.displayTransferCharacteristic)),
        true, transferKept};

    const auto sourceChroma = static_cast<Halvoren::ChromaSubsampling>(m.sourceChromaSubsampling);
    const auto displayChroma = static_cast<Halvoren::ChromaSubsampling>(m.displayChromaSubsampling);
    const unsigned sourceDepth = static_cast<unsigned>(m.sourceBitDepth);
    // A depth not known (0) reads "Unknown" and does the stream justice only when it has no depth either.
    const unsigned displayDepth = depth > 0 ? static_cast<unsigned>(depth) : 0u;
    cells[SourcePixelFormat] = {QString::number(sourceDepth) + u"-bit "_qs +
                                    Name(Halvoren::GetChromaSubsamplingName(sourceChroma)),
                                true, true};
    // Shows the smaller of each pair, since a display adds nothing the source lacks: 10-bit on a
    // 12-bit display reads "10-bit". The chroma minimum relies on the order of the enumerators.
    // Chroma has no part in the optimal flag, which compares depths.
    cells[DisplayPixelFormat] = {
        depth > 0 ? QString::number(std::min(displayDepth, sourceDepth)) + u"-bit "_qs +
                        Name(Halvoren::GetChromaSubsamplingName(std::min(sourceChroma, displayChroma)))
                  : u"Unknown"_qs,
        true, displayDepth >= sourceDepth};
    return cells;
}

void StreamInfoPanelController::SetVideoFrameMetadataHandler(std::shared_ptr<Halvoren::VideoFrameMetadataHandler> handler)
{
    if (handler == handler_) {
        return;
    }
    // Done while handler_ still holds the old handler, as the assignment below may release it. A
    // handler that lives on elsewhere would otherwise keep refreshing this panel.
    if (handler_) {
        disconnect(handler_.get(), &Halvoren::VideoFrameMetadataHandler::MetadataChanged, this,
                   &StreamInfoPanelController::MetadataChanged);
    }
    handler_ = std::move(handler);
    Q_EMIT IsDataAvailableChanged();
    if (handler_) {
        connect(handler_.get(), &Halvoren::VideoFrameMetadataHandler::MetadataChanged, this,
                &StreamInfoPanelController::MetadataChanged);
        // Fills the rows at once instead of waiting for the next change. Setting a null handler
        // skips this, and the rows keep their last values.
        MetadataChanged();
    }
}

void StreamInfoPanelController::MetadataChanged()
{
    if (!handler_) {
        return;
    }
    const auto metadata = handler_->GetMetadata();
    if (!metadata) {
        return;
    }
    // This copy keeps the handler alive to the end of the call, even if a slot run by the signals
    // below replaces handler_.
    const auto handler = handler_;
    const Cells cells = Compute(
        *metadata, [&handler](ColorSpacePrimaries primaries) { return handler->GetDisplayColorSpaceOverlap(primaries); },
        handler->GetDisplayColorDepth());
    using Signal = void (StreamInfoPanelController::*)();
    // Indexed by row, so the order must match the row constants; a new row needs its signal at the
    // same position.
    static constexpr Signal kSignals[kRowCount] = {
        &StreamInfoPanelController::SourceResolutionChanged, &StreamInfoPanelController::DisplayResolutionChanged,
        &StreamInfoPanelController::SourceFrameRateChanged, &StreamInfoPanelController::DisplayFrameRateChanged,
        &StreamInfoPanelController::SourceColorSpaceChanged, &StreamInfoPanelController::DisplayColorSpaceChanged,
        &StreamInfoPanelController::SourceTransferFunctionChanged,
        &StreamInfoPanelController::DisplayTransferFunctionChanged,
        &StreamInfoPanelController::SourcePixelFormatChanged, &StreamInfoPanelController::DisplayPixelFormatChanged};
    for (int row = 0; row < kRowCount; ++row) {
        values_[row] = std::make_shared<StreamInfoPanelValue>(cells[row].value, cells[row].available, cells[row].optimal);
        // The shared pointer owns the value; without this the QML engine could claim the
        // parentless object and delete it a second time.
        QQmlEngine::setObjectOwnership(values_[row].get(), QQmlEngine::CppOwnership);
        // Called through a copy: GCC's bounds check of an array of member-function pointers called in
        // place reads the pointer's bits as the index (UBSan stopped the GUI tests here).
        const Signal changed = kSignals[row];
        Q_EMIT(this->*changed)();
    }
}
