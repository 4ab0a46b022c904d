#pragma once

#include <QPointer>
#include <QUrl>

#include <functional>

#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Forms/FormTextInputView.h"
#include "HalvorenUI/Layout/Stack.h"
#include "base/ViewController.h"

namespace HalvorenUI {

// One row for joining a room by its link: at first an outlined "Join with room link" button; clicked,
// a link input with a white arrow button to submit and a small close button over the input's right
// end. A submit hands the text, when it parses as a URL (strictly), to onLinkAction; the controller
// neither opens nor checks the link. Closing folds the row and empties the input. Main thread only.
class JoinLinkViewController : public HalvorenBase::ViewController {
public:
    explicit JoinLinkViewController(std::function<void(const QUrl&)> onLinkAction = {}, QObject* parent = nullptr);
    ~JoinLinkViewController() override;

    std::function<void(const QUrl&)> onLinkAction;

    IntrinsicContentStackView* contentStackView() const { return contentStackView_; }
    HoverButton* joinWithLinkButton() const { return joinWithLinkButton_; }
    StackView* roomLinkStackView() const { return roomLinkStackView_; }
    FormTextInputView* roomLinkTextInputView() const { return roomLinkTextInputView_; }
    HoverButton* joinWithLinkSubmitButton() const { return joinWithLinkSubmitButton_; }
    HoverButton* joinWithLinkCancelButton() const { return joinWithLinkCancelButton_; }

    void open();
    void close();
    void submit();

protected:
    QWidget* loadView() override { return contentStackView_; }
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCancelButton();

    QPointer<IntrinsicContentStackView> contentStackView_;
    HoverButton* joinWithLinkButton_;
    StackView* roomLinkStackView_;
    FormTextInputView* roomLinkTextInputView_;
    HoverButton* joinWithLinkSubmitButton_;
    HoverButton* joinWithLinkCancelButton_;
};

} // namespace HalvorenUI
