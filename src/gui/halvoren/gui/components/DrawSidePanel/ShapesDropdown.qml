import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import gui

// The Shapes group: the shapes' stroke width and the five shapes; the chosen one is the checked row.
ColumnLayout {
    id: shapes

    // The drawing tools' numbers, as the controller takes them.
    enum DrawingsShapeType {
        DrawingsLinePath,
        DrawingsLine,
        Arrow,
        Dash,
        Circle,
        Square,
        Text,
        DrawingsErasedLinePath
    }

    spacing: 0
    visible: false
    Layout.leftMargin: 5

    SizeSlider {
        objectName: "shapeSlider"
        type: SizeSlider.Type.Shape
    }

    Repeater {
        model: [
            { text: qsTr("Line"), icon: IconSources.images.line, shape: ShapesDropdown.DrawingsShapeType.DrawingsLine },
            { text: qsTr("Arrow"), icon: IconSources.images.arrow, shape: ShapesDropdown.DrawingsShapeType.Arrow },
            { text: qsTr("Dash"), icon: IconSources.images.dash, shape: ShapesDropdown.DrawingsShapeType.Dash },
            { text: qsTr("Circle"), icon: IconSources.images.circle, shape: ShapesDropdown.DrawingsShapeType.Circle },
            { text: qsTr("Square"), icon: IconSources.images.square, shape: ShapesDropdown.DrawingsShapeType.Square }
        ]

        HVDropdownItem {
            required property var modelData
            objectName: "shapeRow" + modelData.shape
            Layout.fillWidth: true
            style: HVDropdownItem.Style.Icon
            buttonIcon: modelData.icon
            buttonText: modelData.text
            checked: controller.complexShapeSelected === modelData.shape
            onClicked: controller.clickShape(modelData.shape)
        }
    }
}
