/*
 * Takes either activation policy and does nothing with it.
 */
#include "platform/dock.h"

void Dock::setPolicy(Policy) {}
