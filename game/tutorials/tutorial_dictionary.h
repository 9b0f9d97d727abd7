// The tutorial view of each tutorial type, as the scene fills it in.
#pragma once

#include "game/tutorials/tutorial_base.h"
#include "game/tutorials/tutorial_type.h"
#include "toolkit/utils/serializable_dictionary.h"

class TutorialDictionary : public SerializableDictionary<TutorialType, ObjectPtr<TutorialBase>> {};
