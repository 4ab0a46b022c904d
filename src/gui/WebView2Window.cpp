/*
 * Constructor and destructor only pass through to QWindow, adding no behaviour.
 */
#include "WebView2Window.h"

WebView2Window::WebView2Window(QWindow* parent)
    : QWindow(parent)
{
}

WebView2Window::~WebView2Window() = default;
