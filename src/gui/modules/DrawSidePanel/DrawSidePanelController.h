#pragma once

#include <memory>

#include <QColor>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "modules/Drawings/DrawingsShapeType.h"
#include "modules/Drawings/DrawingsToolState.h"
#include "modules/Room/RoomAccess.h"

class RoomDataChannel;
class RoomDrawings;
class RoomInformation;

// The draw side panel's item: the panel's copy of the drawing tools, each field a property, every change
// pushed whole through the room's drawings to their manager, which saves it. The panel's open flag is the
// room's drawing switch: canvases accept input only while the panel is open. Without a room (none given
// yet, or gone) the setters do nothing, except that the open flag is still remembered.
// GUI thread only.
class DrawSidePanelController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RoomAccess* roomAccess READ GetRoomAccess NOTIFY RoomAccessChanged)
    Q_PROPERTY(bool opened READ GetIsOpened WRITE SetIsOpened NOTIFY OpenedChanged)
    Q_PROPERTY(QColor primaryColor READ GetPrimaryColor WRITE SetPrimaryColor NOTIFY PrimaryColorChanged)
    Q_PROPERTY(QColor secondaryColor READ GetSecondaryColor WRITE SetSecondaryColor NOTIFY SecondaryColorChanged)
    Q_PROPERTY(int shapeWidth READ GetShapeWidth WRITE setShapeWidth NOTIFY ShapeWidthChanged)
    Q_PROPERTY(int complexShapeSelected READ GetComplexShapeSelectedValue WRITE SetComplexShapeSelectedValue NOTIFY
                   ComplexShapeChanged)
    Q_PROPERTY(int pencilWidth READ GetPencilWidth WRITE setDrawWidth NOTIFY PencilWidthChanged)
    Q_PROPERTY(int eraserWidth READ GetEraserWidth WRITE setEraserWidth NOTIFY EraserWidthChanged)
    Q_PROPERTY(float fontSizeSelected READ GetFontSize NOTIFY FontSizeChanged)
    Q_PROPERTY(bool isFontBold READ IsFontBold NOTIFY IsFontBoldChanged)
    Q_PROPERTY(bool isFontItalicized READ IsFontItalicized NOTIFY IsFontItalicizedChanged)
    Q_PROPERTY(QString fontName READ GetFontName NOTIFY FontNameChanged)
    Q_PROPERTY(QStringList fonts READ GetFonts CONSTANT)

public:
    explicit DrawSidePanelController(QQuickItem* parent = nullptr);

    // The parts of the room, held weakly from here on: loads the saved tools and follows the room's
    // access (in its information) and the start of a remote application's control (on its data channel).
    void SetRoom(const std::shared_ptr<RoomDrawings>& drawings, const std::shared_ptr<RoomInformation>& information,
                 const std::shared_ptr<RoomDataChannel>& dataChannel);
    void LoadDrawingsState();

    RoomAccess* GetRoomAccess() const;
    bool GetIsOpened() const { return opened_; }
    void SetIsOpened(bool opened);
    QColor GetPrimaryColor() const { return state_.primaryColor; }
    void SetPrimaryColor(const QColor& color);
    QColor GetSecondaryColor() const { return state_.secondaryColor; }
    void SetSecondaryColor(const QColor& color);
    int GetShapeWidth() const { return static_cast<int>(state_.shapeStrokeWidth); }
    int GetPencilWidth() const { return static_cast<int>(state_.pencilStrokeWidth); }
    int GetEraserWidth() const { return static_cast<int>(state_.eraserStrokeWidth); }
    DrawingsShapeType GetComplexShapeSelected() const { return state_.complexShape; }
    void SetComplexShapeSelected(DrawingsShapeType shape);
    DrawingsShapeType GetSelectedShape() const { return state_.selectedShape; }
    float GetFontSize() const { return static_cast<float>(state_.fontSize); }
    bool IsFontBold() const { return state_.bold; }
    bool IsFontItalicized() const { return state_.italic; }
    QString GetFontName() const { return QString::fromStdString(state_.fontFamilyName); }
    QStringList GetFonts() const { return fonts_; }

    Q_INVOKABLE void clickShape(int shape);
    Q_INVOKABLE void clearAll();
    // Widths are stored without a signal: the slider that sets one already shows it.
    Q_INVOKABLE void setShapeWidth(int value);
    Q_INVOKABLE void setDrawWidth(int value);
    Q_INVOKABLE void setEraserWidth(int value);
    Q_INVOKABLE void setFontFamily(const QString& value);
    Q_INVOKABLE void setFontSize(float value);
    Q_INVOKABLE void useBoldFont(bool value);
    Q_INVOKABLE void useItalicizedFont(bool value);

Q_SIGNALS:
    void RoomAccessChanged();
    void OpenedChanged();
    void ShapeWidthChanged();
    void PencilWidthChanged();
    void EraserWidthChanged();
    void PrimaryColorChanged();
    void SecondaryColorChanged();
    void FontSizeChanged();
    void IsFontBoldChanged();
    void IsFontItalicizedChanged();
    void FontNameChanged();
    void ComplexShapeChanged();

private:
    int GetComplexShapeSelectedValue() const { return static_cast<int>(state_.complexShape); }
    void SetComplexShapeSelectedValue(int shape) { SetComplexShapeSelected(static_cast<DrawingsShapeType>(shape)); }
    // Runs change on the panel's copy and pushes the whole copy to the room, which saves it; false
    // (nothing changed) without a room.
    template <typename Change>
    bool PushAndSave(Change change);

    bool opened_ = false;
    DrawingsToolState state_;
    std::weak_ptr<RoomDrawings> drawings_;
    std::weak_ptr<RoomInformation> information_;
    const QStringList fonts_;
};
