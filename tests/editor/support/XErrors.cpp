/*
 * Installs a process-wide Xlib error handler that ignores protocol errors and lets execution
 * continue.
 */
#include "XErrors.h"

#include <X11/Xlib.h>

namespace Dorvane::Testing
{
namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

void tolerateXErrors()
{
    XSetErrorHandler (ignoreXError);
}

} // namespace Dorvane::Testing
