#include "InstanceTask.h"

InstanceTask::InstanceTask() : Task(true) {}

InstanceTask::~InstanceTask() = default;
