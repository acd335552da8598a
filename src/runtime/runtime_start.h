// The start of the runtime layer.
#pragma once

// Prepares the runtime layer: every channel closed, nothing recorded, the
// console's handle fetched. Runs once, before anything else uses the layer.
void runtime_start();
