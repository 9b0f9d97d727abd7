// The OpenGL entry points of the build's target: libepoxy's on the desktop, the OpenGL ES 3.0
// headers (WebGL 2) in the browser. The one place the two differ in what the GL code includes.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
