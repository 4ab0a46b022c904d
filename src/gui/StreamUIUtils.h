#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QStandardItemModel>
#include <QString>
#include <utility>
#include <vector>

#include "audio/AudioTypes.h"
#include "colour/VideoColorCharacteristics.h"

// One choice of a combo box: QML reads `name` and `value` (and `isEnabled`). The base brings no rows;
// it serves as the QObject the lists are made of.
class OptionItem : public QStandardItemModel {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name_ CONSTANT)
    Q_PROPERTY(int value MEMBER value_ CONSTANT)
    Q_PROPERTY(bool isEnabled MEMBER isEnabled_ CONSTANT)

public:
    OptionItem(QString name, int value, bool isEnabled = true);

    QString GetName() const { return name_; }
    int GetValue() const { return value_; }
    bool IsEnabled() const { return isEnabled_; }

private:
    QString name_;
    int value_;
    bool isEnabled_ = true;
};

// A choice that can carry the mark of the value detected on the source.
class DetectableOptionItem : public QStandardItemModel {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name_ CONSTANT)
    Q_PROPERTY(int value MEMBER value_ CONSTANT)
    Q_PROPERTY(bool isDetected MEMBER isDetected_ CONSTANT)

public:
    DetectableOptionItem(QString name, int value);

    QString GetName() const { return name_; }
    int GetValue() const { return value_; }
    bool IsDetected() const { return isDetected_; }
    // Only while the list is built, before it leaves its builder.
    void SetDetected(bool detected) { isDetected_ = detected; }

private:
    QString name_;
    int value_;
    bool isDetected_ = false;
};

Q_DECLARE_METATYPE(OptionItem*)
Q_DECLARE_METATYPE(DetectableOptionItem*)

// The colour presets the source modals offer.
enum class PredefinedColorCodePoints : int {
    Custom = 0,
    Rec709Gamma24 = 1,
    DciP3Gamma26 = 2,
    P3D65Gamma26 = 3,
    P3D65PQ = 4,
    Rec2020Gamma24 = 5,
    Rec2020PQ = 6,
    Rec2020HLG = 7,
};

// Option lists of the source modals and the names and bounds around them. No state; any thread (the
// items belong to the caller's thread). Every list is of new parentless items the caller owns.
namespace StreamUIUtils {

template <typename Item>
QList<Item*> CreateOptionList(const std::vector<std::pair<QString, int>>& entries)
{
    QList<Item*> list;
    list.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& [name, value] : entries)
        list.append(new Item(name, value));
    return list;
}

QList<OptionItem*> CreatePredefinedColorCodePointsList();
QList<OptionItem*> CreateColorSpacePrimariesList();
QList<DetectableOptionItem*> CreateColorSpacePrimariesList(Halvoren::ColorSpacePrimaries detected);
QList<OptionItem*> CreateTransferCharacteristicsList(bool withGamma26);
QList<DetectableOptionItem*> CreateTransferCharacteristicsList(Halvoren::TransferCharacteristic detected);
QList<DetectableOptionItem*> CreateLumaChromaMatrixList(Halvoren::LumaChromaMatrix detected);
QList<OptionItem*> CreateVideoRangeList();
QList<DetectableOptionItem*> CreateVideoRangeList(Halvoren::VideoRange detected);
QList<OptionItem*> CreatePixelFormatList(bool withDefaultForSource);
QList<OptionItem*> CreateResolutionList(bool withDefaultForSource);
QList<OptionItem*> CreateFrameRateList(bool withDefaultForSource);

// The preset whose primaries and transfer both match, else Custom; matrix and range play no part.
PredefinedColorCodePoints GetPredefinedColorCodePoints(Halvoren::ColorSpacePrimaries primaries,
    Halvoren::TransferCharacteristic transfer);
// The preset's full characteristics, limited range, no HDR metadata; unknown values as Custom.
Halvoren::VideoColorCharacteristics GetPredefinedColorCharacteristics(PredefinedColorCodePoints preset);

QString GetStreamAudioChannelLayoutName(Halvoren::StreamAudioChannelLayout layout);
QString GetStreamAudioSampleRateName(Halvoren::StreamAudioSampleRate rate);

// Puts items in the list's place, deleting the items it held.
void ReplaceOptionList(QList<OptionItem*>& list, QList<OptionItem*> items);

// Bounds of the bit-rate slider and text box, in kbit/s.
int GetDefaultMinBitRate();
int GetDefaultMaxBitRate();
// kbps within those bounds.
int ClampBitRate(int kbps);

// Whether an entry of the list holds value.
bool IsListed(const QList<OptionItem*>& list, int value);

// Where a modal's export and import dialogs are asked for a path; tests hand in their own answer.
using PathDialog =
    std::function<QString(bool save, const QString& caption, const QString& folder, const QString& filter)>;
// Asks dialog when one is set, else the system's save or open dialog.
QString AskForPath(const PathDialog& dialog, bool save, const QString& caption, const QString& folder,
                   const QString& filter);

} // namespace StreamUIUtils
