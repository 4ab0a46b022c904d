#pragma once

class QQmlEngine;

namespace GUI {

// Makes the library's module importable in an engine (import path "qrc:/halvoren"). Calling it also
// keeps the library, and with it its resources, linked into a program that only loads documents.
void PrepareQmlEngine(QQmlEngine& engine);

} // namespace GUI
