#pragma once

#include <QLabel>
#include <QPointer>

#include <memory>

#include "HalvorenUI/Forms/FormTextInputView.h"
#include "base/Presenter.h"
#include "base/ViewController.h"

namespace HalvorenUI {

struct FormTextInputViewState {
    QString text;
    FormTextInputView::State inputState;
    // The most user-perceived characters accepted; a negative limit counts as 0.
    int maxLength = 0;

    static const HalvorenBase::KeyPath<FormTextInputViewState, QString>& textPath();
    static const HalvorenBase::KeyPath<FormTextInputViewState, FormTextInputView::State>& inputStatePath();
};

struct FormTextInputAction {
    enum class Kind { text, error };
    Kind kind;
    QString value;
    static FormTextInputAction text(QString text) { return {Kind::text, std::move(text)}; }
    static FormTextInputAction error(QString message) { return {Kind::error, std::move(message)}; }
};

// Owns the field's text, its state and its limit: a text that fits is taken and clears an error; a
// longer one is cut to the limit and flags an error without a message; an error action shows its
// message and leaves the text. Main thread only.
class FormTextInputPresenter : public HalvorenBase::Rodazuvur<FormTextInputAction, FormTextInputViewState> {
public:
    using Rodazuvur::Rodazuvur;
    void perform(const FormTextInputAction& action) override;
};

// A form field driven by its presenter, with a counter (count/limit) at its right end. It renders
// while its view is shown. Main thread only.
class FormTextInputViewController : public HalvorenBase::ViewController,
                                    public HalvorenBase::View<FormTextInputAction, FormTextInputViewState> {
public:
    static std::unique_ptr<FormTextInputViewController> create(const QString& placeholder, FormTextInputViewState state);

    FormTextInputViewController(std::shared_ptr<FormTextInputPresenter> presenter, const QString& placeholder,
                                QObject* parent = nullptr);
    ~FormTextInputViewController() override;

    Presenter& presenter() override { return *presenter_; }
    void render(const FormTextInputViewState& state, const HalvorenBase::Change<FormTextInputViewState>& change) override;

    FormTextInputView* textInputView() const { return textInputView_; }
    QLabel* counterLabel() const { return counterLabel_; }

protected:
    QWidget* loadView() override { return textInputView_; }
    void viewDidLoad() override;
    void viewWillAppear() override { subscribe(); }
    void viewWillDisappear() override { unsubscribe(); }

private:
    std::shared_ptr<FormTextInputPresenter> presenter_;
    QPointer<FormTextInputView> textInputView_;
    QPointer<QLabel> counterLabel_;
};

} // namespace HalvorenUI
