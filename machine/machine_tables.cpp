/*
 * Holds the sensor names that Machine::refreshHeat() looks for, and the default ping target.
 * Monitors and zones have separate lists because they are separate lookups, and processor and
 * graphics names are kept apart so that neither reading picks up the other's sensors.
 */
#include "machine/machine.h"
#include "machine/machine_tables.h"

// A public resolver that answers echo requests from anywhere.
const QString Machine::kPingTarget = QStringLiteral("1.1.1.1");

// Some names appear with both a hyphen and an underscore. refreshHeat() keeps the hottest
// plausible match, so the order here does not affect the result.
const QStringList MachineTables::kProcessorMonitors = {
    QStringLiteral("coretemp"),    QStringLiteral("k10temp"),     QStringLiteral("k8temp"),
    QStringLiteral("zenpower"),    QStringLiteral("cpu_thermal"), QStringLiteral("cpu-thermal"),
    QStringLiteral("soc_thermal"),
};

const QStringList MachineTables::kGraphicsMonitors = {
    QStringLiteral("amdgpu"),
    QStringLiteral("radeon"),
    QStringLiteral("nouveau"),
};

// Consulted only when no processor monitor gave a plausible temperature.
const QStringList MachineTables::kProcessorZones = {
    QStringLiteral("x86_pkg_temp"), QStringLiteral("cpu-thermal"), QStringLiteral("cpu_thermal"),
    QStringLiteral("soc_thermal"),  QStringLiteral("cpu"),         QStringLiteral("acpitz"),
};

// The same fallback for graphics, after kGraphicsMonitors.
const QStringList MachineTables::kGraphicsZones = {
    QStringLiteral("gpu-thermal"),
    QStringLiteral("gpu_thermal"),
    QStringLiteral("gpu"),
};
