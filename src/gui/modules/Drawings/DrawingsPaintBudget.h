#pragma once

class DrawingsShape;

// How much painting a received shape asks of its layer, and how much one participant's layer may
// hold. One received path is bounded by the culling; this bounds their sum, so that a peer sending
// thousands of shapes, each within the bounds, cannot make every receiver's layer slow to paint.
// Measured as ink in canvas units (as DrawingsPathCulling counts it, against a 16:9 canvas), plus a
// little for every path element the culling walks whether or not it shows.
namespace DrawingsPaintBudget {

// The canvas the measure is taken against: the web client's canvas for a 16:9 picture.
inline constexpr double kCanvasWidth = 1280;
inline constexpr double kCanvasHeight = 720;
// What one participant's layer on one stream may hold, in canvases of ink: some three times a busy
// participant's (200 shapes, ten of them 2,000-point pencil paths), twice the most one hand-drawn
// path may cost.
inline constexpr double kParticipantInkInCanvases = 48;

double ParticipantBudget();
double InkOf(const DrawingsShape& shape);

} // namespace DrawingsPaintBudget
