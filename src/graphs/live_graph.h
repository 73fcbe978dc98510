#pragma once
// The values a live graph plots from the meter's current LiveData, and one
// poll handed to the control.
#include "graphs/graph_series.h"

class CMeter;

// The section a path's values are asked for: the first section whose path
// set holds the path, else the first section with any path, else 0.
int SectionOfPath(CMeter& meter, int path);

// The current value of variable k (0..73); NoValue when the meter has none.
float LiveGraphValue(CMeter& meter, int k);

// Gives every record a point (t, its value) and hands the poll to the
// control in one call, painted now. A value the meter did not report
// (NoValue) gives no point: it would stretch the axis beyond any reading.
void AppendLivePoll(GraphControl& graph, CMeter& meter, std::vector<PlottedSeries>& records, double t);
