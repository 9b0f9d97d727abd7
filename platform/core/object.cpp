/*
 * Numbers objects from 1 and, on destruction, nulls the block their handles share.
 */
#include "platform/core/object.h"

namespace {
uint64_t s_nextInstanceId = 0;
}

Object::Object(std::string name)
    : _name(std::move(name)), _instanceId(++s_nextInstanceId), _life(std::make_shared<Life>(Life{this})) {}

Object::~Object() { _life->object = nullptr; }
