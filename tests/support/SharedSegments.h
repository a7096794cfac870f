#pragma once

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex::test {

// The System V shared memory segments this process created that still exist
// (an editor's back buffer on a server that shares memory), by id.
inline std::vector<int> sharedSegmentIds()
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line); // the column names
    std::vector<int> ids;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        long key = 0;
        int id = 0;
        long permissions = 0;
        unsigned long size = 0;
        long creator = 0;
        if (fields >> key >> id >> permissions >> size >> creator && creator == getpid())
            ids.push_back(id);
    }
    return ids;
}

} // namespace tarvex::test
