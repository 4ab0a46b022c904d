#pragma once

#include <functional>
#include <initializer_list>

namespace HalvorenUI {

// A reusable piece of appearance for one view type; styles compose in the order written.
template <typename View> struct ViewStyle {
    std::function<void(View&)> apply = [](View&) {};

    ViewStyle compose(const ViewStyle& other) const
    {
        return ViewStyle{[first = apply, second = other.apply](View& view) {
            first(view);
            second(view);
        }};
    }
    // A block of styles folded left to right; an empty one changes nothing.
    static ViewStyle compose(std::initializer_list<ViewStyle> block)
    {
        ViewStyle result;
        for (const ViewStyle& style : block)
            result = result.compose(style);
        return result;
    }
    friend ViewStyle operator+(const ViewStyle& left, const ViewStyle& right) { return left.compose(right); }
};

// Applies the style to the view and returns the view, for chaining after construction.
template <typename View> View* apply(View* view, const ViewStyle<View>& style)
{
    style.apply(*view);
    return view;
}

template <typename View> void style(View& view, const ViewStyle<View>& with)
{
    with.apply(view);
}

} // namespace HalvorenUI
