// The chat panel with 10,000 messages on lavapipe, against a plain list view of the same texts where the
// panel's message area stands, in a window of the same size: the frame time of a scroll step (the view
// moved up by a wheel step, the frame waited for on the GPU) and the time from a new message (the list
// model's new rows, or the plain view's new list) to the first frame that shows it at the bottom.
// Targets: scrolling within 1.5x of the plain view, a new message within 2x.
// Qt offers no Vulkan on the offscreen platform: run under X,
//   VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json tests/support/run-under-xvfb.sh ChatScrollBenchmark
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "modules/Chat/ChatListModel.h"
#include "modules/Chat/ChatSidePanelController.h"
#include "gui/OffscreenQmlScene.h"
#include "render/VulkanContext.h"

using namespace Halvoren;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMessages = 10000;
constexpr QSize kWindow(1280, 720);
constexpr uint32_t kImages = 3;
// One wheel notch of a plain list view (three lines).
constexpr qreal kScrollStep = 60;

QString Text(int n)
{
    QString text = QStringLiteral("Message %1: the grade on reel %2 looks right from here").arg(n).arg(n % 40);
    if (n % 7 == 0)
        text += QStringLiteral(", notes at https://notes.example.test/reel/%1").arg(n % 40);
    if (n % 11 == 0)
        text += QStringLiteral("\nand the second line of it");
    if (n % 13 == 0)
        text += QStringLiteral(" - a longer thought that wraps over more than one line of the panel, as they do");
    return text;
}

// Two minutes apart, so the list crosses several days (and their dividers).
Backend::ChatMessageEntity Message(int n)
{
    Backend::ChatMessageEntity message;
    message.id = "m-" + std::to_string(n);
    message.profileId = n % 3 == 0 ? "u-me" : "u-" + std::to_string(n % 5);
    message.profileDisplayName = n % 3 == 0 ? "Noor" : "Ines " + std::to_string(n % 5);
    message.content = Text(n).toStdString();
    message.createdAt = QDateTime(QDate(2026, 12, 1), QTime(8, 0)).addSecs(120 * n);
    message.updatedAt = n % 17 == 0 ? message.createdAt.addSecs(30) : message.createdAt;
    return message;
}

ChatListModel::Messages Messages(int count)
{
    ChatListModel::Messages messages;
    messages.reserve(size_t(count));
    for (int n = 0; n < count; ++n)
        messages.push_back(Message(n));
    return messages;
}

QStringList Texts(int count)
{
    QStringList texts;
    texts.reserve(count);
    for (int n = 0; n < count; ++n)
        texts.append(Text(n));
    return texts;
}

QQuickItem* Find(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = Find(child, name))
            return found;
    return nullptr;
}

// A scene on its own offscreen host: the window's pass without present.
struct Scene {
    explicit Scene(const char* file) : offscreen(Render::VulkanContext::GetContext(0)->GetDevice(), kWindow, kImages, file)
    {
        offscreen.Loaded();
    }
    QQuickItem* Root() const { return offscreen.scene->GetRootItem().get(); }
    bool Render()
    {
        const bool first = frame == 0;
        return offscreen.host.RenderFrame(frame++ % kImages, first);
    }
    // Frames for a while, so that animations (the panel sliding in) end and late layouts settle.
    bool Settle(int ms = 600)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents();
            if (!Render())
                return false;
        }
        return true;
    }

    Test::OffscreenQmlScene offscreen;
    uint32_t frame = 0;
};

bool HaveDevice(benchmark::State& state)
{
    if (Render::VulkanContext::GetContext(0)->GetDevice())
        return true;
    state.SkipWithError("no Vulkan device");
    return false;
}

// One of the two views with its list of kMessages: the view to scroll and how to add a message.
struct Subject {
    std::unique_ptr<Scene> scene;
    QQuickItem* view = nullptr;
    std::function<void(int count)> show;
};

Subject Plain()
{
    Subject subject;
    subject.scene = std::make_unique<Scene>(HALVOREN_PLAIN_SCENE);
    QQuickItem* root = subject.scene->Root();
    if (!root)
        return subject;
    subject.view = Find(root, QStringLiteral("plainList"));
    subject.show = [root](int count) { root->setProperty("texts", Texts(count)); };
    return subject;
}

Subject Panel()
{
    Subject subject;
    subject.scene = std::make_unique<Scene>(HALVOREN_CHAT_SCENE);
    QQuickItem* root = subject.scene->Root();
    if (!root)
        return subject;
    auto* panel = qobject_cast<ChatSidePanelController*>(Find(root, QStringLiteral("chatPanel")));
    if (!panel)
        return subject;
    panel->SetIsOpened(true);
    subject.view = Find(panel, QStringLiteral("chatMessageArea"));
    // The service's whole new list, as the model receives it when a message arrives.
    const auto all = std::make_shared<ChatListModel::Messages>(Messages(kMessages));
    ChatListModel* model = panel->GetItemsListModel();
    subject.show = [model, all](int count) {
        while (int(all->size()) < count)
            all->push_back(Message(int(all->size())));
        model->SetChatList(ChatListModel::Messages(all->begin(), all->begin() + count), {}, false);
    };
    return subject;
}

bool AtEnd(QQuickItem* view)
{
    const qreal end = view->property("originY").toReal() + view->property("contentHeight").toReal() - view->height();
    return std::abs(view->property("contentY").toReal() - end) < 1;
}

bool Ready(benchmark::State& state, Subject& subject)
{
    if (!subject.view) {
        state.SkipWithError("the scene did not load");
        return false;
    }
    subject.show(kMessages);
    if (!subject.scene->Settle() || !AtEnd(subject.view)) {
        state.SkipWithError("the list is not shown from its newest message");
        return false;
    }
    return true;
}

void Scroll(benchmark::State& state, Subject subject)
{
    if (!HaveDevice(state) || !Ready(state, subject))
        return;
    QQuickItem* view = subject.view;
    qreal direction = -1;
    for (auto _ : state) {
        const qreal top = view->property("originY").toReal();
        const qreal bottom = top + view->property("contentHeight").toReal() - view->height();
        qreal next = view->property("contentY").toReal() + direction * kScrollStep;
        if (next < top || next > bottom) {
            direction = -direction;
            next = std::clamp(next, top, bottom);
        }
        const auto start = Clock::now();
        view->setProperty("contentY", next);
        if (!subject.scene->Render()) {
            state.SkipWithError("a frame failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["messages"] = kMessages;
}

void NewMessage(benchmark::State& state, Subject subject)
{
    if (!HaveDevice(state) || !Ready(state, subject))
        return;
    int count = kMessages;
    int notAtEnd = 0;
    double update = 0, listed = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        subject.show(++count);
        const auto shown = Clock::now();
        // The views go to their newest message on the next turn of the event loop.
        QCoreApplication::processEvents();
        const auto updated = Clock::now();
        listed += std::chrono::duration<double>(shown - start).count();
        if (!subject.scene->Render()) {
            state.SkipWithError("a frame failed");
            break;
        }
        update += std::chrono::duration<double>(updated - start).count();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        notAtEnd += AtEnd(subject.view) ? 0 : 1;
    }
    state.counters["messages"] = count;
    // Of the time: the list and the view made anew, before the frame.
    state.counters["update_ms"] = 1000.0 * update / double(std::max<int64_t>(1, state.iterations()));
    // Of that: the new list handed over and its view's immediate answer (the model reset for the panel).
    state.counters["list_ms"] = 1000.0 * listed / double(std::max<int64_t>(1, state.iterations()));
    if (notAtEnd > 0)
        state.SkipWithError("a frame did not show the newest message");
}

void PlainScroll(benchmark::State& state) { Scroll(state, Plain()); }
void ChatScroll(benchmark::State& state) { Scroll(state, Panel()); }
void PlainNewMessage(benchmark::State& state) { NewMessage(state, Plain()); }
void ChatNewMessage(benchmark::State& state) { NewMessage(state, Panel()); }

} // namespace

BENCHMARK(PlainScroll)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ChatScroll)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainNewMessage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ChatNewMessage)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Render::VulkanContext::DestroyAllContexts();
    return 0;
}
