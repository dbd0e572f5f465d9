#pragma once
// The model's global state as a whole: the global record with the page
// cache's two standing pages and the VIP type table, made at start-up and
// freed at the end. It sits above the store and the projects because it
// starts both. ui thread.

// 1 on success, 0 on failure (start-up stops).
int InitSampleBase();
void FreeSampleBase();
