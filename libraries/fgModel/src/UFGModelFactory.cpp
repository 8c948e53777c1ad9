/*
 * Creates a model on the heap; the caller must delete it.
 */
#include "UFGModelFactory.h"

#include "CFGModel.h"

IFGModel& UFGModelFactory::createModel() { return *new CFGModel(); }
