/*
 * Accepts either activation policy and does nothing with it.
 */
#include "platform/desktop/dock.h"

void Dock::setPolicy(Policy) {}
