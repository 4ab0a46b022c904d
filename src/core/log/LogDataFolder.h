#pragma once

namespace Halvoren {

// What fixes the data folder (and hands it to the logger through Logger::SetDataFolder) when the
// logger needs it before anyone else asked: the data location installs itself as the library loads.
using LogDataFolderProvider = void (*)();
void SetLogDataFolderProvider(LogDataFolderProvider provider);

} // namespace Halvoren
