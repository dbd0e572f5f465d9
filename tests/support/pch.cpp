// Compiles nothing of its own: the precompiled header of its target is the point.
