#!/usr/bin/env python3
"""Checks that the core's areas and the GUI's folders use each other only downward: check-layers.py [source root]

Every #include of a file under src/core that goes from one area to another must follow the layer
table below, and the area must link the one it includes (its halvoren_core_area(... USES ...) line).
Every #include in src/gui from one of its folders to another must follow the GUI's table (GUI_MAY_USE);
a folder of the GUI not in that table fails too, and a file of GUI_PRIVATE_FILES (or a file that brings
it in) may be included only by the units listed for it. Both tables must be orders: no unit may reach
itself.
The native libraries stand apart: base/ uses only itself, HalvorenUI/ only itself and base/, neither
links a deliverable of the core or the GUI, and the core and the GUI include neither.
Each offending line is printed as file:line: text, followed by the reason; the exit status is 1
when there is any. Tests, benchmarks and tools are not checked: they may use every area.
"""

import os
import re
import sys

# The layers, bottom up; an area may use the areas listed for it and nothing else.
L1 = ["threading", "log"]
L2 = L1 + ["platform", "config", "diagnostics"]
L3 = L2 + ["rtc"]
L4 = L3 + ["colour", "video"]
L5 = L4 + ["codecs", "audio", "render", "display"]
MAY_USE = {
    # 1. foundation
    "threading": [],
    "log": [],
    # 2. in this order: diagnostics may use config, config may use platform
    "platform": L1,
    "config": L1 + ["platform"],
    "diagnostics": L1 + ["platform", "config"],
    # crash and error reporting hands crash reports to the diagnostics queue
    "telemetry": L2,
    # 3. its gst/ part is private to it (PRIVATE below)
    "rtc": L2,
    # 4. colour, then video
    "colour": L3,
    "video": L3 + ["colour"],
    # 5. codecs; audio; render, then display
    "codecs": L4,
    "audio": L4,
    "render": L4,
    "display": L4 + ["render"],
    # 6. backend uses only the foundation
    "backend": L2,
    # 7. capture may use backend's value types
    "capture": L5 + ["backend"],
    # 8.
    "room": L5 + ["backend", "capture"],
}

# Folders that belong to their area alone: nothing outside it includes them.
PRIVATE = {"rtc/gst": "rtc"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
AREA_LINE = re.compile(r"halvoren_core_area\(\s*([\w-]+)((?:\s+[\w-]+)*)\s*\)")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".in", ".inc")


def area_of(path):
    """The area of a path relative to src/core: its first folder."""
    return path.split("/", 1)[0]


def read_link_lists(core, problems):
    """Each area's USES list, from the halvoren_core_area line of its folder's CMake list."""
    uses = {}
    for area in sorted(os.listdir(core)):
        cmake = os.path.join(core, area, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            text = f.read()
        match = AREA_LINE.search(text)
        if not match or match.group(1) != area:
            problems.append(f"src/core/{area}/CMakeLists.txt: no halvoren_core_area({area} ...) line")
            continue
        words = match.group(2).split()
        if words and words[0] != "USES":
            problems.append(f"src/core/{area}/CMakeLists.txt: {match.group(0)}: USES expected")
            continue
        uses[area] = words[1:]
        for folder, _, files in sorted(os.walk(os.path.join(core, area))):
            if "CMakeLists.txt" not in files:
                continue
            path = os.path.join(folder, "CMakeLists.txt")
            with open(path, encoding="utf-8") as f:
                for lineno, line in enumerate(f.read().splitlines(), 1):
                    if re.search(r"target_sources\(\s*HalvorenCore\b", line):
                        name = os.path.relpath(path, os.path.dirname(core)).replace(os.sep, "/")
                        problems.append(f"src/{name}:{lineno}: {line.strip()}\n"
                                        f"    sources belong to the area's own target, halvoren_core_{area}")
    return uses


def closure(area, uses):
    """The areas an area links, directly or through the areas it links."""
    seen, stack = set(), list(uses.get(area, []))
    while stack:
        used = stack.pop()
        if used not in seen:
            seen.add(used)
            stack.extend(uses.get(used, []))
    return seen


def resolve(core, source, kind, name):
    """The included file relative to src/core, or None when it is not a file of the core."""
    candidates = []
    if kind == '"':
        candidates.append(os.path.join(os.path.dirname(os.path.join(core, source)), name))
    candidates.append(os.path.join(core, name))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if candidate.startswith(core + os.sep) and os.path.isfile(candidate):
            return os.path.relpath(candidate, core).replace(os.sep, "/")
    return None


def check(root):
    core = os.path.join(os.path.abspath(root), "src", "core")
    problems = table_problems(MAY_USE)
    uses = read_link_lists(core, problems)
    for area in sorted(set(uses) | {d for d in os.listdir(core) if os.path.isdir(os.path.join(core, d))}):
        if area not in MAY_USE:
            problems.append(f"src/core/{area}: area not in the layer table of scripts/check-layers.py")
    for area, used in sorted(uses.items()):
        for other in used:
            if other not in MAY_USE.get(area, []):
                problems.append(f"src/core/{area}/CMakeLists.txt: halvoren_core_area({area} USES ... {other})\n"
                                f"    {area} may not use {other}")
    for folder, _, files in sorted(os.walk(core)):
        for file in sorted(files):
            if not file.endswith(SOURCE_SUFFIXES):
                continue
            source = os.path.relpath(os.path.join(folder, file), core).replace(os.sep, "/")
            area = area_of(source)
            with open(os.path.join(folder, file), encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
            for lineno, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(core, source, match.group(1), match.group(2))
                if target is None:
                    continue
                used = area_of(target)
                reasons = []
                for folder_name, owner in PRIVATE.items():
                    if target.startswith(folder_name + "/") and area != owner:
                        reasons.append(f"{folder_name}/ is private to {owner}")
                if used != area:
                    if used not in MAY_USE.get(area, []):
                        reasons.append(f"{area} may not use {used}")
                    elif area in uses and used not in closure(area, uses):
                        reasons.append(f"{area} does not link {used} (halvoren_core_area({area} USES ...))")
                if not reasons:
                    continue
                problems.append(f"src/core/{source}:{lineno}: {line.strip()}\n    " + "; ".join(reasons))
    return problems


# The native libraries: the folders each may include from (by the include's first folder), and the
# targets its CMake list may not link.
NATIVE = {
    "base": (["base"], ["HalvorenCore", "HalvorenGUI", "HalvorenUI"]),
    "HalvorenUI": (["base", "HalvorenUI"], ["HalvorenCore", "HalvorenGUI"]),
}


def check_native(root):
    root = os.path.abspath(root)
    problems = []
    for library, (may_include, may_not_link) in NATIVE.items():
        folder = os.path.join(root, library)
        if not os.path.isdir(folder):
            continue
        for path, _, files in sorted(os.walk(folder)):
            for file in sorted(files):
                name = os.path.relpath(os.path.join(path, file), root).replace(os.sep, "/")
                with open(os.path.join(path, file), encoding="utf-8", errors="replace") as f:
                    lines = f.read().splitlines()
                if file == "CMakeLists.txt":
                    for lineno, line in enumerate(lines, 1):
                        if "target_link_libraries" not in line:
                            continue
                        for target in may_not_link:
                            if re.search(r"\b" + target + r"\b", line):
                                problems.append(f"{name}:{lineno}: {line.strip()}\n    {library} may not link {target}")
                    continue
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                for lineno, line in enumerate(lines, 1):
                    match = INCLUDE.match(line)
                    if match and match.group(1) == '"' and match.group(2).split("/", 1)[0] not in may_include:
                        problems.append(f"{name}:{lineno}: {line.strip()}\n    {library} may include only "
                                        + ", ".join(f"{d}/" for d in may_include))
    for tree in ("src/core", "src/gui"):
        for path, _, files in sorted(os.walk(os.path.join(root, tree))):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                name = os.path.relpath(os.path.join(path, file), root).replace(os.sep, "/")
                with open(os.path.join(path, file), encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f.read().splitlines(), 1):
                        match = INCLUDE.match(line)
                        if match and match.group(2).split("/", 1)[0] in NATIVE:
                            problems.append(f"{name}:{lineno}: {line.strip()}\n    {tree} may not use the native libraries")
    return problems


# The GUI's folders, bottom up. A folder is modules/X or windows/X; a file at the library's root is its
# own unit, named by its file name (a platform's file, as NativeWindowUtilsX11.cpp, is its unit's). A unit
# may include the units listed for it and its own files, nothing else. What a lower unit needs of a higher
# one goes through an interface declared low and implemented high, or through a signal the higher side
# connects.
G1 = [
    # the top-level utilities and the shell's callbacks
    "Utils", "StreamUIUtils", "NativeWindowUtils", "ItemIncubation", "QmlItems", "Version", "WebView2Window",
    "ShellCallbackTable", "NativeUICaller", "modules/LoadableState", "modules/DigitCodeInput", "modules/ScrollView",
]
G1B = G1 + [
    "DesktopServices", "AppIntegrationsProcessMonitor", "modules/DesignSystem", "modules/HoverHandler",
    # what the screens ask of the main window, and what the application offers
    "MainScreenRequests", "AppServices",
]
G2A = G1B + ["modules/Renderer", "windows/VulkanWindow", "windows/ModalWindow"]
# what the main window offers the screens, panels and modals it shows: its window among them
G2 = G2A + ["MainWindowServices"]
# the room's models; the live session's interface (modules/Room/LiveSession.h) is what the room's panels
# and windows know of the live screen
G3 = G2 + ["modules/ToastNotifications", "modules/ModalDialogs", "modules/AssetLibrary", "modules/DAMStreamMetadata",
           "modules/Drawings", "modules/Playback", "modules/Room"]
# the parts of the room's screen that a stream tile is made of
G4A = G3 + ["modules/Watermark", "modules/DrawingsCanvas", "modules/DrawSidePanel", "modules/PlayBar",
            "modules/StreamInfoPanel", "modules/ConnectivityPanel", "modules/DoNotDisturb"]
G4 = G4A + ["modules/Stream", "modules/Alerts", "modules/PushToTalkWarning", "modules/RemoteAppInput",
            "modules/DebugOverlay", "modules/Login", "modules/TwoFactorAuth", "modules/LinkHandler",
            "DrawSidePanelController", "DrawingsCanvasController", "DrawingsCanvasParticipantController"]
G5A = G4 + ["modules/StreamModals", "windows/AppIntegrationsModal"]
G5 = G5A + ["modules/Chat", "modules/ParticipantList", "modules/DAMSidePanel", "modules/RoomDialogs", "modules/ToolBar",
            "modules/TopMenu", "modules/Thumbnails", "modules/Recordings", "modules/RoomSettings",
            "modules/RoomAccessSettings", "modules/AccountSettings"]
# the live room's own windows
G6 = G5 + ["windows/StreamWindow", "windows/ThumbnailsWindow", "windows/ScreenshareOverlay"]
G7 = G6 + ["modules/LobbyView", "modules/LiveRoom", "modules/DashboardView", "modules/LoginView",
           "modules/RoomAccessView"]
G8 = G7 + ["windows/MainWindow", "windows/SettingsModal", "windows/AboutModal", "windows/WebViewWindow",
           "windows/SupportChatWindow"]


def gui_layer(units, may_use):
    return {unit: list(may_use) for unit in units}


GUI_MAY_USE = {
    # 1. foundation
    **gui_layer(G1, []),
    # the shell's callbacks are called through NativeUICaller
    "NativeUICaller": ["ShellCallbackTable"],
    **gui_layer(G1B[len(G1):], G1),
    # 2. rendering: the window draws its scene with the renderer; a modal window is a Vulkan window
    "modules/Renderer": G1B,
    "windows/VulkanWindow": G1B + ["modules/Renderer"],
    "windows/ModalWindow": G1B + ["modules/Renderer", "windows/VulkanWindow"],
    "MainWindowServices": G2A,
    # 3. models, in this order
    **gui_layer(G3[len(G2):-2], G2),
    "modules/Playback": G2 + ["modules/ToastNotifications", "modules/DAMStreamMetadata", "modules/Drawings"],
    "modules/Room": G3[:-1],
    # 4. parts of screens: the tile's parts, then the tile and what stands beside it
    **gui_layer(G4A[len(G3):], G3),
    "modules/Stream": G4A,
    **gui_layer(["modules/Alerts", "modules/PushToTalkWarning", "modules/Login", "modules/TwoFactorAuth",
                 "modules/LinkHandler"], G4A),
    **gui_layer(["modules/RemoteAppInput", "modules/DebugOverlay"], G4A + ["modules/Stream"]),
    # the QML type registration includes these by bare name from the library's root
    "DrawSidePanelController": ["modules/DrawSidePanel"],
    "DrawingsCanvasController": ["modules/DrawingsCanvas"],
    "DrawingsCanvasParticipantController": ["modules/DrawingsCanvas"],
    # 5. the source modals (the editing applications' window among them), then panels and modals
    "modules/StreamModals": G4,
    "windows/AppIntegrationsModal": G4 + ["modules/StreamModals"],
    **gui_layer(G5[len(G5A):], G5A),
    # the room's dialogs open the recording and room popups; the tool bar and the top menu ask them
    "modules/RoomDialogs": G5A + ["modules/Recordings", "modules/RoomSettings", "modules/RoomAccessSettings"],
    "modules/ToolBar": G5A + ["modules/RoomDialogs"],
    "modules/TopMenu": G5A + ["modules/RoomDialogs"],
    # 6. the live room's windows
    **gui_layer(G6[len(G5):], G5),
    # 7. screens: the room access screen hands over to sign-in
    **gui_layer(["modules/LobbyView", "modules/DashboardView", "modules/LoginView"], G6),
    "modules/LiveRoom": G6 + ["modules/LobbyView"],
    "modules/RoomAccessView": G6 + ["modules/LoginView"],
    # 8. windows: the support chat is a web page window
    **gui_layer(G8[len(G7):-1], G7),
    "windows/SupportChatWindow": G7 + ["windows/WebViewWindow"],
    # 9. the application, its entry points and the single-instance hand-over; the application has the
    # failure reports follow the backend, the session and the room
    "TelemetryContext": G8,
    "HalvorenApp": G8 + ["TelemetryContext"],
    "SingleInstance": G8 + ["HalvorenApp"],
    "Interface": G8 + ["HalvorenApp", "SingleInstance"],
}

# Files of the library that are no unit of their own.
GUI_IGNORED = ("assets/",)

# Headers that only the units named may include, whatever the table lets them use otherwise. The whole
# room model is assembled by the live room; every other panel, bar, modal and window takes the parts
# the room hands out (its information, stream list, moderation, services, own media).
GUI_PRIVATE_FILES = {"modules/Room/StreamRoom.h": ("modules/Room", "modules/LiveRoom")}
# The live room is the room model assembled: the screens and windows above it that make it may include it.
GUI_PRIVATE_CARRIERS = ("modules/LiveRoom",)


def gui_unit(path):
    """The unit of a path relative to src/gui, or None for files outside the table's reach."""
    parts = path.split("/")
    if path.startswith(GUI_IGNORED) or parts[0] == "halvoren":
        return None
    if parts[0] in ("modules", "windows"):
        return "/".join(parts[:2]) if len(parts) > 2 else None
    if len(parts) == 1:
        return re.sub(r"(X11)?\.(h|hpp|cpp|h\.in)$", "", parts[0])
    return None


def gui_files(gui):
    files = {}
    for folder, _, names in os.walk(gui):
        for file in names:
            if file.endswith(SOURCE_SUFFIXES):
                files[os.path.relpath(os.path.join(folder, file), gui).replace(os.sep, "/")] = None
    return sorted(files)


def gui_resolve(gui, files, source, name):
    """The files of the library an include may mean: beside the source, from the root, else by the bare
    names the build's include folders give (every file whose path ends so)."""
    for base in (os.path.dirname(source), ""):
        candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if candidate in files:
            return [candidate]
    return [f for f in files if f.endswith("/" + name)]


def table_problems(may_use):
    """What makes a layer table no order: a unit listed for another that is not in the table, or a unit that
    reaches itself through the units it may use (two folders that could reach each other)."""
    problems = []
    for unit, used in may_use.items():
        for other in used:
            if other not in may_use:
                problems.append(f"scripts/check-layers.py: {unit} may use {other}, which is not in the table")
    for unit in may_use:
        seen, stack = set(), list(may_use[unit])
        while stack:
            other = stack.pop()
            if other == unit:
                problems.append(f"scripts/check-layers.py: {unit} reaches itself through the units it may use")
                break
            if other not in seen:
                seen.add(other)
                stack.extend(may_use.get(other, []))
    return problems


def check_gui(root):
    gui = os.path.join(os.path.abspath(root), "src", "gui")
    problems = table_problems(GUI_MAY_USE)
    if not os.path.isdir(gui):
        return problems
    files = gui_files(gui)
    known = set(files)
    includes = {}

    def included(source):
        if source not in includes:
            with open(os.path.join(gui, source), encoding="utf-8", errors="replace") as f:
                names = [m.group(2) for m in map(INCLUDE.match, f.read().splitlines()) if m and m.group(1) == '"']
            includes[source] = [t for name in names for t in gui_resolve(gui, known, source, name)]
        return includes[source]

    reach = {}

    def reached(source):
        """Every file of the library that including source brings in, source apart, but for what comes
        through a carrier's files."""
        if source not in reach:
            reach[source] = set()
            seen, stack = set(), [source]
            while stack:
                for target in included(stack.pop()):
                    if target not in seen:
                        seen.add(target)
                        if gui_unit(target) not in GUI_PRIVATE_CARRIERS:
                            stack.append(target)
            reach[source] = seen - {source}
        return reach[source]

    for source in files:
        unit = gui_unit(source)
        if unit is None:
            continue
        if unit not in GUI_MAY_USE:
            problems.append(f"src/gui/{source}: {unit} is not in the GUI's layer table of scripts/check-layers.py")
            continue
        with open(os.path.join(gui, source), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for lineno, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) != '"':
                continue
            for target in gui_resolve(gui, known, source, match.group(2)):
                used = gui_unit(target)
                if not (used is None or used == unit or used in GUI_MAY_USE[unit]):
                    problems.append(f"src/gui/{source}:{lineno}: {line.strip()}\n    {unit} may not use {used}")
                    continue
                carried = set() if gui_unit(target) in GUI_PRIVATE_CARRIERS else reached(target)
                private = next((h for h in GUI_PRIVATE_FILES if h == target or h in carried), None)
                if private and unit not in GUI_PRIVATE_FILES[private]:
                    through = "" if private == target else f" (through {target})"
                    problems.append(f"src/gui/{source}:{lineno}: {line.strip()}\n    {unit} may not include "
                                    f"{private}{through}, which only {', '.join(GUI_PRIVATE_FILES[private])} may")
    return problems


# The README's Layout paragraph on src/gui says the GUI's table in words. Each name it writes in
# backticks must be a unit of the table (a folder's last part will do) or a file of one, and the names
# must come in the table's order, from the foundation to the application, every layer named.
README_WORDS = ("src/gui", "HalvorenGUI", "gui", "modules/<Area>", "windows/<Window>", "GUI_", "scripts/check-layers.py")
GUI_LAYER_LISTS = (G1B, G2, G3, G4, G5, G6, G7, G8)


def gui_layer_of(unit):
    """1 for the foundation … 8 for the windows, 9 for the application."""
    for index, units in enumerate(GUI_LAYER_LISTS, 1):
        if unit in units:
            return index
    return len(GUI_LAYER_LISTS) + 1


def check_readme(root):
    path = os.path.join(root, "README.md")
    gui = os.path.join(os.path.abspath(root), "src", "gui")
    if not os.path.isfile(path) or not os.path.isdir(gui):
        return []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"^- `src/gui`.*?(?=^- `|^#|\Z)", text, re.M | re.S)
    if not match:
        return ["README.md: no Layout item for `src/gui` that says the GUI's layers"]
    stems = {}
    for file in gui_files(gui):
        unit = gui_unit(file)
        if unit:
            stems.setdefault(os.path.splitext(os.path.basename(file))[0].replace(".h", ""), unit)
    problems, last, named = [], (0, None), set()
    for word in re.findall(r"`([^`]+)`", match.group(0)):
        if word in README_WORDS:
            continue
        unit = next((u for u in (word, "modules/" + word, "windows/" + word) if u in GUI_MAY_USE), None) or stems.get(word)
        if unit is None:
            problems.append(f"README.md: `{word}` in the GUI's Layout item is no folder or file of src/gui")
            continue
        layer = gui_layer_of(unit)
        named.add(layer)
        if layer < last[0]:
            problems.append(f"README.md: `{word}` ({unit}, layer {layer}) is named after `{last[1]}` (layer {last[0]}):"
                            f" the GUI's Layout item must follow the table of scripts/check-layers.py")
        last = max(last, (layer, word), key=lambda item: item[0])
    for layer in range(1, len(GUI_LAYER_LISTS) + 2):
        if layer not in named:
            problems.append(f"README.md: the GUI's Layout item names no folder of layer {layer} of scripts/check-layers.py")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(root) + check_gui(root) + check_native(root) + check_readme(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layer violation(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
