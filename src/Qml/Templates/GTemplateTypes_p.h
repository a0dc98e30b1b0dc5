#pragma once

// Registers every Qt Quick Templates 2 type again under `uri`, version by version as far as
// 2.14, so that QML derives controls from the templates while importing one module only.
void registerTemplateTypes(const char *uri);

// Revisions of the window classes for major version 1, so that FramelessWindow shows the
// window's revisioned members (onClosing, opacity, activeFocusItem ...).
void registerWindowRevisions(const char *uri, int versionMajor);

class QQmlEngine;

// Makes the template library's palette value type available, once per process.
void ensurePaletteType(QQmlEngine *engine);
