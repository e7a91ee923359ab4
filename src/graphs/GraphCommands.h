#pragma once

// Reports > Graphs: the price graph windows.

class MainServices;

namespace Graphs {

void Graphs1Click(MainServices& main);

}  // namespace Graphs
