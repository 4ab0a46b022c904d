#include "ScrollViewController.h"

// Plain inequality: a NaN never equals the stored value, so it always counts as a change.
void ScrollViewController::SetHorizontalOffset(double offset)
{
    if (offset == horizontalOffset_)
        return;
    horizontalOffset_ = offset;
    Q_EMIT horizontalOffsetChanged();
}

void ScrollViewController::SetVerticalOffset(double offset)
{
    if (offset == verticalOffset_)
        return;
    verticalOffset_ = offset;
    Q_EMIT verticalOffsetChanged();
}
