#pragma once

#include <QString>

class FileIgnoreProxy;

// Reads the list of the files left out before (`fileName`) on the pool and hands it to `proxy` when it lands;
// the proxy is Reading meanwhile, and a list that lands after the proxy went is dropped.
void readIgnoreList(FileIgnoreProxy* proxy, const QString& fileName);
