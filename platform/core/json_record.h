// Declares a struct a JSON record: JSON_RECORD(Type, field1, field2, ...) lists the fields whose
// names are the keys, in the order written. Only a field visitor is generated here, so a record's
// header needs no JSON library; the serializer (json_serializer.h) reads and writes through it.
#pragma once

// Calls macro(field) for each field; up to 256 fields.
#define JSON_RECORD_FOR_EACH(macro, ...) \
    __VA_OPT__(JSON_RECORD_EXPAND(JSON_RECORD_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define JSON_RECORD_FOR_EACH_STEP(macro, field, ...) \
    macro(field) __VA_OPT__(JSON_RECORD_FOR_EACH_AGAIN JSON_RECORD_PARENS(macro, __VA_ARGS__))
#define JSON_RECORD_FOR_EACH_AGAIN() JSON_RECORD_FOR_EACH_STEP
#define JSON_RECORD_PARENS ()
#define JSON_RECORD_EXPAND(...) JSON_RECORD_EXPAND3(JSON_RECORD_EXPAND3(JSON_RECORD_EXPAND3(__VA_ARGS__)))
#define JSON_RECORD_EXPAND3(...) JSON_RECORD_EXPAND2(JSON_RECORD_EXPAND2(JSON_RECORD_EXPAND2(__VA_ARGS__)))
#define JSON_RECORD_EXPAND2(...) JSON_RECORD_EXPAND1(JSON_RECORD_EXPAND1(JSON_RECORD_EXPAND1(__VA_ARGS__)))
#define JSON_RECORD_EXPAND1(...) JSON_RECORD_EXPAND0(JSON_RECORD_EXPAND0(JSON_RECORD_EXPAND0(__VA_ARGS__)))
#define JSON_RECORD_EXPAND0(...) __VA_ARGS__

#define JSON_RECORD_VISIT_FIELD(field) visit(#field, record.field);

#define JSON_RECORD_VISITORS(prefix, Type, ...)                      \
    template <typename Visit>                                        \
    prefix void VisitJsonFields(const Type& record, Visit&& visit) { \
        JSON_RECORD_FOR_EACH(JSON_RECORD_VISIT_FIELD, __VA_ARGS__)   \
    }                                                                \
    template <typename Visit>                                        \
    prefix void VisitJsonFields(Type& record, Visit&& visit) {       \
        JSON_RECORD_FOR_EACH(JSON_RECORD_VISIT_FIELD, __VA_ARGS__)   \
    }

// Inside the struct (it may list private fields).
#define JSON_RECORD(Type, ...) JSON_RECORD_VISITORS(friend, Type, __VA_ARGS__)

// The same for a struct one cannot edit; place it at namespace scope, in the type's namespace.
#define JSON_RECORD_OUTSIDE(Type, ...) JSON_RECORD_VISITORS(inline, Type, __VA_ARGS__)
