#include "climb/tutorial_scaffold.h"

// Nothing to define: the component exists so that the scene can mark its platforms.
