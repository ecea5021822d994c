// Placeholder so that the platform library has a source until the platform layer lands.
