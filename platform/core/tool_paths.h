#pragma once

#include <QString>
#include <QStringList>

// External programs that more than one reader runs.
namespace ToolPaths {

// NVIDIA's command-line tool: the first of these that is an executable file.
inline const QStringList kNvidiaSmi = {
    QStringLiteral("/usr/local/bin/nvidia-smi"),
    QStringLiteral("/opt/homebrew/bin/nvidia-smi"),
    QStringLiteral("/usr/bin/nvidia-smi"),
};

// The PCI devices in machine-readable form (pciutils).
inline const QString kLspci = QStringLiteral("/usr/bin/lspci");

}  // namespace ToolPaths
