#pragma once

// How the detached thumbnails are arranged; the numbers are the ones the window's document sizes by.
enum class ThumbnailsLayout { Horizontal = 0, Vertical = 1, Grid = 2 };
