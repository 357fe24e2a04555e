// Tests of the operations area come here.
