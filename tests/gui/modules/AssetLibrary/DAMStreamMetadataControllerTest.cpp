// The file-details controller of an asset stream's tile, in a real engine with the text properties
// its document declares: what AddFileInfo and RemoveFileInfo show for the shown stream and for
// others, and a stream id without a record.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include "Utils.h"
#include "modules/DAMStreamMetadata/DAMStreamMetadataController.h"

namespace {

// Builds the controller from a small inline QML document and runs a table of steps against that
// one object, comparing its five text properties after each. Records are added and removed
// directly, while a change of streamItemId goes through the document's handler to updateFileInfo.
// The steps share state, so their order matters: the record stored for "other" early on is what a
// later step shows.
Halvoren::Backend::DAMItemEntity File(const std::string& name, int size)
{
    Halvoren::Backend::DAMItemEntity file;
    file.name = name;
    file.owner = "Noor";
    file.createdAt = "2024-03-05T10:20:30Z";
    file.modifiedAt = "2024-04-01T08:00:00Z";
    file.size = size;
    return file;
}

// Each value is followed by a bar, so five empty properties read "|||||" and an empty one in the
// middle stays visible.
std::string Shown(QObject& item)
{
    std::string text;
    for (const char* name : {"fileName", "fileOwner", "created", "modified", "size"})
        text += item.property(name).toString().toStdString() + "|";
    return text;
}

} // namespace

TEST(DAMStreamMetadataController, AddFileInfoTable)
{
    QQmlEngine engine;
    GUI::PrepareQmlEngine(engine);
    QQmlComponent component(&engine);
    // The document, not the test, declares the properties that Shown reads, so the names in both
    // places must match.
    component.setData("import gui\nDAMStreamMetadataController {\n property string streamItemId: \"shown\"\n"
                      " property string fileName\n property string fileOwner\n property string created\n"
                      " property string modified\n property string size\n onStreamItemIdChanged: updateFileInfo()\n}",
                      QUrl());
    // Declared after the engine and the component, so the object is destroyed before them.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* controller = qobject_cast<DAMStreamMetadataController*>(object.get());
    ASSERT_TRUE(controller);
    struct Step {
        const char* name;
        std::function<void()> act;
        std::string shown;
    };
    // Dates and size are expected unformatted: the ISO text as given and 1536 as a plain number.
    const std::string first = "a.mov|Noor|2024-03-05T10:20:30Z|2024-04-01T08:00:00Z|1536|";
    // A size of 0 must show as "0" and not as an empty text. Removing a record clears nothing on
    // screen; the old values stay until a stream with a record is chosen.
    const std::vector<Step> steps{
        {"nothing known yet", [] {}, "|||||"},
        {"another stream's record", [&] { controller->AddFileInfo("other", File("b.mov", 7)); }, "|||||"},
        {"the shown stream's record", [&] { controller->AddFileInfo("shown", File("a.mov", 1536)); }, first},
        {"a second record for it wins", [&] { controller->AddFileInfo("shown", File("c.mov", 0)); },
         "c.mov|Noor|2024-03-05T10:20:30Z|2024-04-01T08:00:00Z|0|"},
        {"removing it keeps the shown values", [&] { controller->RemoveFileInfo("shown"); },
         "c.mov|Noor|2024-03-05T10:20:30Z|2024-04-01T08:00:00Z|0|"},
        {"a stream without a record keeps them too", [&] { object->setProperty("streamItemId", "unknown"); },
         "c.mov|Noor|2024-03-05T10:20:30Z|2024-04-01T08:00:00Z|0|"},
        {"a known stream shows at once", [&] { object->setProperty("streamItemId", "other"); },
         "b.mov|Noor|2024-03-05T10:20:30Z|2024-04-01T08:00:00Z|7|"},
        {"removing an unknown id only refreshes", [&] { controller->RemoveFileInfo("never"); },
         "b.mov|Noor|2024-03-05T10:20:30Z|2024-04-01T08:00:00Z|7|"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(Shown(*object), s.shown);
    }
}
